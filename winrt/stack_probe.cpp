// A function whose frame is larger than a page calls __chkstk first, with the frame's size in
// eax: the system grows the stack only through the guard page below what is committed, so each
// page of the new frame is touched in order, from the top down, before esp moves past them all.
// Every register but the flags is as it was on return.
asm(R"(
  .text
  .globl __chkstk
__chkstk:
  push %ecx
  push %eax
  lea 12(%esp), %ecx
  cmp $0x1000, %eax
  jb 2f
1:
  sub $0x1000, %ecx
  test %ecx, (%ecx)
  sub $0x1000, %eax
  cmp $0x1000, %eax
  jae 1b
2:
  sub %eax, %ecx
  test %ecx, (%ecx)
  mov %esp, %eax
  mov %ecx, %esp
  push 8(%eax)
  mov 4(%eax), %ecx
  mov (%eax), %eax
  ret
)");
