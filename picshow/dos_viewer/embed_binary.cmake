# Writes the assembled viewer (INPUT) as the C++ source (OUTPUT) of picshow::dos_viewer().
file(READ ${INPUT} bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)"
                     "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}
     "// Generated from picshow/dos_viewer/viewer.asm by the build.\n"
     "#include \"picshow/dos_viewer/dos_viewer.h\"\n\n"
     "namespace picshow {\nnamespace {\n\n"
     "constexpr std::uint8_t viewer_bytes[] = {\n    ${bytes}\n};\n\n"
     "}  // namespace\n\n"
     "std::span<const std::uint8_t> dos_viewer() {\n  return viewer_bytes;\n}\n\n"
     "}  // namespace picshow\n")
