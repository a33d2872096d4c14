; The viewer at the front of every self-displaying picture. DOS loads the whole file; this code finds the
; adapter, sets its graphics mode and palette, unpacks the picture that follows its stack straight into
; video memory, waits for a key and goes back to text mode. It must run on an 8086 with a CGA or a
; Hercules card as well as on a VGA PC.

        cpu 8086
        bits 16
        org 0

; The picture file's layout, the adapter codes, the display setups, the return codes and the sizes of
; the tables below, as picshow/format and picshow/program give them: the numbers live there.
%include "viewer_layout.inc"

        jmp near start

        times viewer_offset - ($ - $$) db 0

; The texts, ended by a dollar sign; the option table, four characters and the adapter code they give
; (a zero code prints the version text instead); and the two Hercules register sets, each its mode
; control value, CRTC registers 0 to 11, fill word and words filled.
%include "viewer_tables.inc"

start:
        push cs
        pop ds
        cld
        mov word [header_data_offset], viewer_data_offset
        call parse_command_line
        cmp ax, adapter_none
        jne .chosen
        call detect_adapter
        cmp ax, adapter_none
        jne .chosen
        mov dx, no_card_text
        call print
        mov dx, help_text
        call print
        mov al, no_adapter_code
        jmp exit
.chosen:
        mov [adapter], ax
        ; A picture of no planes is no picture at all, whatever the adapter.
        cmp word [header_planes], 0
        je .damaged
        call set_up_mode
        jc .unsuitable
        call draw_picture
        xor ax, ax
        int 16h
        call restore_text_mode
        mov al, shown_code
        jmp exit
.damaged:
        mov dx, damaged_text
        jmp .refused
.unsuitable:
        mov dx, inappropriate_text
.refused:
        call print
        mov al, unsuitable_code
exit:
        mov ah, 4Ch
        int 21h

; DX = a text in this segment, ended by a dollar sign.
print:
        mov ah, 09h
        int 21h
        ret

; Returns in AX the adapter named by the command tail, or adapter_none; ends the program after the
; help or version text.
parse_command_line:
        mov ah, 62h
        int 21h
        mov es, bx
        mov cl, [es:80h]
        xor ch, ch
        mov si, 81h
        jcxz .detect
.skip_blank:
        cmp byte [es:si], ' '
        jne .compare
        inc si
        loop .skip_blank
        jmp .detect
.compare:
        ; An option needs four characters of the tail itself, not the CR behind it.
        cmp cx, option_length
        jb .question_mark
        mov bp, si
        mov bx, option_table
        mov dh, option_count
.option:
        xor di, di
.character:
        mov al, [es:bp + di]
        cmp al, 'a'
        jb .folded
        cmp al, 'z'
        ja .folded
        sub al, 'a' - 'A'
.folded:
        cmp al, [bx + di]
        jne .next_option
        inc di
        cmp di, option_length
        jb .character
        mov ax, [bx + option_length]
        test ax, ax
        jnz .done
        mov dx, version_text
        call print
        jmp .end_shown
.next_option:
        add bx, option_size
        dec dh
        jnz .option
.question_mark:
        cmp byte [es:si], '?'
        jne .detect
        mov dx, help_text
        call print
        mov dx, version_text
        call print
.end_shown:
        mov al, shown_code
        jmp exit
.detect:
        mov ax, adapter_none
.done:
        ret

; Returns in AX the adapter found, or adapter_none.
detect_adapter:
        mov ax, 0C000h
        mov es, ax
        cmp word [es:0], 0AA55h
        je .rom
        mov ax, adapter_hercules
        ret
.rom:
        push ds
        pop es
        mov di, state_buffer
        mov ax, 1B00h
        xor bx, bx
        int 10h
        cmp al, 1Bh
        je .vga_bios
        call current_mode
        cmp al, monochrome_text_mode
        je hercules_or_none
        mov ax, adapter_ega
        ret
.vga_bios:
        call current_mode
        les di, [state_buffer]
        cmp al, monochrome_text_mode
        jne .colour_mode
        test byte [es:di], 80h
        jnz hercules_or_none
.colour_mode:
        test byte [es:di + 2], 02h
        jz .no_mode_11h
        mov ax, adapter_vga
        ret
.no_mode_11h:
        ; A BIOS that sets mode 0Fh but not the EGA's mode 10h has no 16-colour EGA screen to offer: the
        ; CGA's mode 6 is the graphics it surely has.
        test byte [es:di + 1], 80h
        jz .ega_class
        test byte [es:di + 2], 01h
        jnz .ega_class
        mov ax, adapter_cga
        ret
.ega_class:
        mov ax, adapter_ega
        ret

hercules_or_none:
        call hercules_present
        mov ax, adapter_hercules
        jc .done
        mov ax, adapter_none
.done:
        ret

; AL = the current video mode.
current_mode:
        mov ah, 0Fh
        int 10h
        ret

; Carry set when bit 7 of the monochrome status port is seen at 1 before the tick count moves on.
hercules_present:
        xor ax, ax
        int 1Ah
        mov bx, dx
        mov si, cx
        mov dx, 3BAh
        in al, dx
        test al, 80h
        jnz .present
        xor ax, ax
        int 1Ah
        cmp dx, bx
        jne .absent
        cmp cx, si
        je hercules_present
.absent:
        clc
        ret
.present:
        stc
        ret

; Checks the picture against the adapter, fills the row table, sets the mode and palette; carry set,
; with the display untouched, when the picture does not suit the adapter.
set_up_mode:
        mov ax, [header_planes]
        mov bx, [adapter]
        cmp bx, adapter_cga
        je .cga
        cmp bx, adapter_ega
        je .ega
        cmp bx, adapter_hercules
        je .hercules
        cmp ax, widest_planar_planes
        ja .vga_256

        mov word [display_segment], vga_segment
        mov cx, vga_rows
        mov bx, vga_line_bytes
        mov dl, vga_banks
        call fill_row_addresses
        mov ax, vga_mode
        int 10h
        cmp word [header_planes], 1
        je .done
        call set_vga_palette
        jmp .done

.vga_256:
        mov word [display_segment], vga_256_segment
        mov cx, vga_256_rows
        mov bx, vga_256_line_bytes
        mov dl, vga_256_banks
        call fill_row_addresses
        mov ax, vga_256_mode
        int 10h
        call set_dac_256
        jmp .done

.ega:
        cmp ax, widest_planar_planes
        ja .unsuitable
        mov word [display_segment], ega_segment
        mov cx, ega_rows
        mov bx, ega_line_bytes
        mov dl, ega_banks
        call fill_row_addresses
        mov ax, ega_mode
        int 10h
        cmp word [header_planes], 1
        je .done
        call set_ega_palette
        jmp .done

.cga:
        cmp ax, 1
        jne .unsuitable
        mov word [display_segment], cga_segment
        mov cx, cga_rows
        mov bx, cga_line_bytes
        mov dl, cga_banks
        call fill_row_addresses
        mov ax, cga_mode
        int 10h
        jmp .done

.hercules:
        cmp ax, 1
        jne .unsuitable
        mov dx, 3BFh
        mov al, hercules_graphics_configuration
        out dx, al
        mov si, hercules_graphics
        call program_hercules
        mov word [display_segment], hercules_segment
        mov cx, hercules_rows
        mov bx, hercules_line_bytes
        mov dl, hercules_banks
        call fill_row_addresses
.done:
        clc
        ret
.unsuitable:
        stc
        ret

; CX = rows, BX = bytes a row, DL = memory banks (1, 2 or 4) that take consecutive rows bank_bytes
; apart.
fill_row_addresses:
        mov [display_rows], cx
        mov [display_line_bytes], bx
        push ds
        pop es
        mov di, row_address
        xor ax, ax
.group:
        mov dh, dl
        push ax
.bank:
        stosw
        add ax, bank_bytes
        dec cx
        jz .filled
        dec dh
        jnz .bank
        pop ax
        add ax, bx
        jmp .group
.filled:
        pop ax
        ret

; SI = a Hercules register set.
program_hercules:
        lodsb
        mov bl, al
        mov dx, 3B8h
        out dx, al
        cli
        mov dx, 3B4h
        xor ah, ah
        mov cx, hercules_crtc_registers
.register:
        mov al, ah
        out dx, al
        inc dx
        lodsb
        out dx, al
        dec dx
        inc ah
        loop .register
        lodsw
        mov cx, [si]
        mov di, hercules_memory_segment
        mov es, di
        xor di, di
        rep stosw
        mov al, bl
        add al, hercules_video_on
        mov dx, 3B8h
        out dx, al
        sti
        ret

; Palette registers 0 to 15 from the palette's colours, two bits a component.
set_ega_palette:
        mov si, palette_offset
        xor bl, bl
.entry:
        xor bh, bh
        lodsb
        mov cl, 04h
        call ega_component
        lodsb
        mov cl, 02h
        call ega_component
        lodsb
        mov cl, 01h
        call ega_component
        mov ax, 1000h
        int 10h
        inc bl
        cmp bl, 16
        jb .entry
        ret

; AL = a component 0 to 255, CL = its primary bit (its secondary bit is three places higher); ORs
; the bits that the component's level sets into BH.
ega_component:
        cmp al, ega_secondary_from
        jb .done
        cmp al, ega_primary_from
        jb .secondary
        or bh, cl
        cmp al, ega_both_from
        jb .done
.secondary:
        mov ch, cl
        shl ch, 1
        shl ch, 1
        shl ch, 1
        or bh, ch
.done:
        ret

; DAC registers 0 to 15 from the palette, and palette register i showing DAC register i.
set_vga_palette:
        mov si, palette_offset
        xor bx, bx
.dac:
        call next_dac_colour
        mov ax, 1010h
        int 10h
        inc bx
        cmp bx, 16
        jb .dac
        xor bx, bx
.palette_register:
        mov bh, bl
        mov ax, 1000h
        int 10h
        inc bl
        cmp bl, 16
        jb .palette_register
        ret

; DH, CH, CL = the 6-bit red, green and blue of the palette entry at SI, which moves on.
next_dac_colour:
        lodsb
        shr al, 1
        shr al, 1
        mov dh, al
        lodsb
        shr al, 1
        shr al, 1
        mov ch, al
        lodsb
        shr al, 1
        shr al, 1
        mov cl, al
        ret

; All 256 DAC registers from the palette, through the ports.
set_dac_256:
        mov dx, 3C6h
        mov al, 0FFh
        out dx, al
        mov si, palette_offset
        mov cx, 256
        xor ah, ah
.entry:
        mov dx, 3C8h
        mov al, ah
        out dx, al
        inc dx
        lodsb
        shr al, 1
        shr al, 1
        out dx, al
        lodsb
        shr al, 1
        shr al, 1
        out dx, al
        lodsb
        shr al, 1
        shr al, 1
        out dx, al
        inc ah
        loop .entry
        ret

; AL = the plane mask for the next writes to EGA or VGA memory.
select_planes:
        mov ah, al
        mov dx, 3C4h
        mov al, 2
        out dx, al
        inc dx
        mov al, ah
        out dx, al
        ret

draw_picture:
        mov ax, [header_planes]
        cmp ax, 2
        jb .whole_rows
        cmp ax, widest_planar_planes
        ja .whole_rows
        mov [lines_per_row], ax
        ; (width + 7) / 8 with the carry of the addition kept, so that a width near 65535 cannot wrap.
        mov ax, [header_width]
        add ax, 7
        rcr ax, 1
        shr ax, 1
        shr ax, 1
        mov [line_length], ax
        jmp .lengths
.whole_rows:
        mov word [lines_per_row], 1
        mov ax, [header_line_bytes]
        mov [line_length], ax
.lengths:
        cmp ax, [display_line_bytes]
        jbe .copy_length
        mov ax, [display_line_bytes]
.copy_length:
        mov [copy_length], ax

        mov ax, [header_data_offset]
        mov cl, 4
        shr ax, cl
        mov bx, cs
        add ax, bx
        mov [data_segment], ax
        mov ax, [header_data_offset]
        and ax, 0Fh
        mov [data_pointer], ax

        mov cx, [display_rows]
        mov ax, [header_height]
        cmp ax, cx
        jae .rows
        mov cx, ax
.rows:
        jcxz .drawn
        mov [rows_left], cx
        mov word [row_index], 0
.row:
        mov bx, [row_index]
        mov es, [display_segment]
        cmp word [lines_per_row], 1
        jne .planar
        mov di, [row_address + bx]
        call transfer_line
        jmp .next_row
.planar:
        mov al, 1
.plane:
        mov [plane_mask], al
        call select_planes
        mov bx, [row_index]
        mov di, [row_address + bx]
        call transfer_line
        mov al, [plane_mask]
        shl al, 1
        mov cl, [lines_per_row]
        mov ah, 1
        shl ah, cl
        cmp al, ah
        jb .plane
        mov al, 0Fh
        call select_planes
.next_row:
        add word [row_index], 2
        dec word [rows_left]
        jnz .row
.drawn:
        ret

; Folds the data pointer's offset into its segment, before every line and so after every row, so that
; each line starts at an offset below 16 however far the data runs past 64 KiB.
renormalise_data_pointer:
        mov ax, [data_pointer]
        mov cl, 4
        shr ax, cl
        add [data_segment], ax
        and word [data_pointer], 0Fh
        ret

; Reads the next data byte into AL; past an offset of FFFFh the segment moves on by 64 KiB.
%macro next_data_byte 0
        lodsb
        test si, si
        jnz %%read
        mov si, ds
        add si, 1000h
        mov ds, si
        xor si, si
%%read:
%endmacro

; ES:DI = where the line goes; moves the data pointer past the line's data.
transfer_line:
        call renormalise_data_pointer
        mov bx, [line_length]
        mov dx, [copy_length]
        mov bp, [header_packing]
        push ds
        mov si, [data_pointer]
        mov ds, [data_segment]
        cmp bp, run_length_packing
        je .packed

        mov cx, dx
        push si
        rep movsb
        pop si
        add si, bx
        jnc .stored_done
        mov ax, ds
        add ax, 1000h
        mov ds, ax
.stored_done:
        jmp .line_done

        ; BP = bytes produced so far (i); a byte reaches the screen while i < copy length.
.packed:
        xor bp, bp
.next:
        cmp bp, bx
        jae .line_done
        next_data_byte
        cmp al, run_flag
        jae .run
        cmp bp, dx
        jae .single_hidden
        stosb
.single_hidden:
        inc bp
        jmp .next
.run:
        and al, run_count_mask
        mov cl, al
        xor ch, ch
        next_data_byte
        ; A run stops at the line's end; its surplus is dropped.
        mov [cs:scratch], bx
        sub [cs:scratch], bp
        cmp cx, [cs:scratch]
        jbe .in_line
        mov cx, [cs:scratch]
.in_line:
        push cx
        cmp bp, dx
        jae .run_hidden
        mov [cs:scratch], dx
        sub [cs:scratch], bp
        cmp cx, [cs:scratch]
        jbe .run_visible
        mov cx, [cs:scratch]
.run_visible:
        rep stosb
.run_hidden:
        pop cx
        add bp, cx
        jmp .next

.line_done:
        mov ax, ds
        pop ds
        mov [data_segment], ax
        mov [data_pointer], si
        ret

restore_text_mode:
        cmp word [adapter], adapter_hercules
        jne .colour
        mov dx, 3BFh
        xor al, al
        out dx, al
        mov si, hercules_text
        call program_hercules
        mov ax, monochrome_text_mode
        int 10h
        ret
.colour:
        mov ax, colour_text_mode
        int 10h
        ret

code_end:

; Working storage, zero in the file.
adapter:                dw 0
display_rows:           dw 0
display_line_bytes:     dw 0
display_segment:        dw 0
line_length:            dw 0
copy_length:            dw 0
lines_per_row:          dw 0
rows_left:              dw 0
row_index:              dw 0
data_segment:           dw 0
data_pointer:           dw 0
scratch:                dw 0
plane_mask:             db 0
        align 2, db 0
state_buffer:           times 64 db 0
row_address:            times most_display_rows dw 0

; The viewer must end by viewer_end: a negative count here stops the assembly.
        times viewer_end - ($ - $$) db 0
