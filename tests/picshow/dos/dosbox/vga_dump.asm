; A resident helper for the tests in DOSBox: the first time a program waits for a key through
; interrupt 16h function 00h, it writes the VGA's four planes (the 38,400 bytes of each that a
; 640 x 480 screen uses) and the 256 DAC registers to VGADUMP.BIN, and hands back Enter, so that
; the program ends without a keyboard.

        cpu 8086
        bits 16
        org 100h

plane_bytes             equ 38400

start:
        jmp install

old_keyboard:           dd 0
dumped:                 db 0
file_name:              db "VGADUMP.BIN", 0
dac:                    times 768 db 0

keyboard:
        test ah, ah
        jnz .chain
        cmp byte [cs:dumped], 0
        jne .chain
        mov byte [cs:dumped], 1
        push bx
        push cx
        push dx
        push si
        push ds
        call dump
        pop ds
        pop si
        pop dx
        pop cx
        pop bx
        mov ax, 1C0Dh
        iret
.chain:
        jmp far [cs:old_keyboard]

dump:
        push cs
        pop ds
        mov ah, 3Ch
        xor cx, cx
        mov dx, file_name
        int 21h
        jc .done
        mov bx, ax
        xor si, si
.plane:
        ; Graphics controller register 4, read map select: which plane the reads see.
        mov dx, 3CEh
        mov al, 4
        out dx, al
        inc dx
        mov ax, si
        out dx, al
        push ds
        mov ax, 0A000h
        mov ds, ax
        xor dx, dx
        mov cx, plane_bytes
        mov ah, 40h
        int 21h
        pop ds
        inc si
        cmp si, 4
        jb .plane
        mov dx, 3CEh
        mov al, 4
        out dx, al
        inc dx
        xor al, al
        out dx, al

        mov dx, 3C7h
        xor al, al
        out dx, al
        mov dx, 3C9h
        mov si, dac
        mov cx, 768
.dac:
        in al, dx
        mov [si], al
        inc si
        loop .dac
        mov dx, dac
        mov cx, 768
        mov ah, 40h
        int 21h

        mov ah, 3Eh
        int 21h
.done:
        ret

resident_end:

install:
        mov ax, 3516h
        int 21h
        mov [old_keyboard], bx
        mov [old_keyboard + 2], es
        mov ax, 2516h
        mov dx, keyboard
        int 21h
        mov dx, (resident_end - $$ + 100h + 15) / 16
        mov ax, 3100h
        int 21h
