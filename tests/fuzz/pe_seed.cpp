// The smallest Windows module of the shape the module reader reads, as a fuzzing seed: named
// exports, and names imported by name from a library.
extern "C" __declspec(dllimport) int HostCall();
extern "C" __declspec(dllimport) int OtherHostCall();
extern "C" __declspec(dllexport) int GetType() {
  return HostCall();
}
extern "C" __declspec(dllexport) int InitDLL() {
  return OtherHostCall();
}
