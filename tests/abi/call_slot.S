// Calls one slot of an object's table the way the host does (thiscall: object in ECX,
// arguments pushed right to left, popped by the callee) and reports what a host would
// suffer from a mismatch: the stack pointer after the call, the callee-saved registers,
// and the depth of the x87 register stack.
//
//   struct SlotCall    { const void* function; void* self; const uint32_t* args;
//                        uint32_t argCount; uint32_t returnsFloat; uint32_t espModulo16; };
//   struct SlotOutcome { uint32_t eax; int32_t stackDelta; float floatResult;
//                        uint32_t calleeSavedIntact; uint32_t x87Top; };
//   void tolm_call_slot(const SlotCall* call, SlotOutcome* outcome);   // cdecl

#ifdef _WIN32
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

    .text
    .globl SYMBOL(tolm_call_slot)
#ifndef _WIN32
    .type tolm_call_slot, @function
#endif
SYMBOL(tolm_call_slot):
    pushl   %ebp
    movl    %esp, %ebp
    pushl   %ebx
    pushl   %esi
    pushl   %edi

    subl    $4, %esp                // -16(%ebp): where ESP must be after the call

    // ESP at the call as asked: 16-byte aligned plus espModulo16 (0, 4, 8 or 12), since a
    // host built by another compiler promises no more than 4-byte alignment.
    movl    8(%ebp), %eax           // call
    movl    12(%eax), %ecx          // argCount
    leal    0(,%ecx,4), %edx
    movl    %esp, %ebx
    subl    %edx, %ebx
    andl    $-16, %ebx
    subl    $16, %ebx
    addl    20(%eax), %ebx          // espModulo16
    addl    %edx, %ebx
    movl    %ebx, %esp
    movl    %ebx, -16(%ebp)
    movl    8(%eax), %edx           // args
1:  testl   %ecx, %ecx
    jz      2f
    pushl   -4(%edx,%ecx,4)         // last argument first
    decl    %ecx
    jmp     1b
2:  movl    4(%eax), %ecx           // the object, in ECX
    movl    (%eax), %eax
    movl    $0x5A5A5A5A, %ebx       // markers in the callee-saved registers
    movl    $0x3C3C3C3C, %esi
    movl    $0x69696969, %edi
    call    *%eax

    movl    %esp, %ecx
    subl    -16(%ebp), %ecx
    leal    -12(%ebp), %esp
    movl    12(%ebp), %edx          // outcome
    movl    %eax, 0(%edx)
    movl    %ecx, 4(%edx)
    xorl    %eax, %eax
    cmpl    $0x5A5A5A5A, %ebx
    jne     3f
    cmpl    $0x3C3C3C3C, %esi
    jne     3f
    cmpl    $0x69696969, %edi
    jne     3f
    movl    $1, %eax
3:  movl    %eax, 12(%edx)

    movl    8(%ebp), %eax
    cmpl    $0, 16(%eax)
    je      4f
    fstps   8(%edx)                 // a float result comes back in ST(0)
4:  fnstsw  %ax
    shrl    $11, %eax
    andl    $7, %eax
    movl    %eax, 16(%edx)          // 0 when the x87 stack is as empty as before

    popl    %edi
    popl    %esi
    popl    %ebx
    popl    %ebp
    ret

#ifndef _WIN32
    .section .note.GNU-stack,"",@progbits
#endif
