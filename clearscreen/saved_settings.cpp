// The channel's three flags in the host's channel files, after the base's part.
#include "clearscreen/clear_screen.h"

namespace {

// One-byte blocks of the channel file. Older files carry depth only in the legacy block, whose
// byte says "do not clear".
char ColorBlockTag[] = "CLCO";
char DepthBlockTag[] = "CLZB";
char StencilBlockTag[] = "CSSB";
char LegacyNoDepthBlockTag[] = "CSZB";
const unsigned long FlagBlockSize = 1;

void SaveFlagBlock(OzmFileSaver& saver, const char* tag, const bool& flag) {
  saver.SaveTag(tag);
  saver.SaveBlockSize(FlagBlockSize);
  saver.SaveDataToFile(&flag, FlagBlockSize);
}

// Copies a found block's byte into `flag`. The host copies the byte as stored, and a bool may
// hold only 0 or 1, so it lands in a byte of its own first: any non-zero byte is on. False when
// the block is missing; the flag then keeps its value.
bool LoadFlagBlock(OzmFileLoader& loader, char* tag, bool* flag) {
  if (!loader.GotoTag(tag, 0)) return false;
  unsigned char stored = *flag ? 1 : 0;  // what an empty payload leaves
  loader.CopyTagDataToPointer(&stored);
  *flag = stored != 0;
  return true;
}

}  // namespace

bool Wim_DX8_ClearScreen::SaveChannel(OzmFileSaver& saver) {
  if (!Ozm_Channel::SaveChannel(saver)) return false;
  SaveFlagBlock(saver, ColorBlockTag, clearColorBuffer);
  SaveFlagBlock(saver, DepthBlockTag, clearZBuffer);
  SaveFlagBlock(saver, StencilBlockTag, clearStencilBuffer);
  return true;
}

bool Wim_DX8_ClearScreen::LoadChannel(OzmFileLoader& loader, Ozm_ChannelGroup* group) {
  if (!Ozm_Channel::LoadChannel(loader, group)) return false;
  bool legacyNoDepth = !clearZBuffer;
  if (LoadFlagBlock(loader, LegacyNoDepthBlockTag, &legacyNoDepth)) clearZBuffer = !legacyNoDepth;
  LoadFlagBlock(loader, ColorBlockTag, &clearColorBuffer);
  LoadFlagBlock(loader, DepthBlockTag, &clearZBuffer);  // decides over the legacy block
  LoadFlagBlock(loader, StencilBlockTag, &clearStencilBuffer);
  return true;
}
