# Writes a C++ source holding the bytes of INPUT as `const std::uint8_t SYMBOL[]` and
# `const std::size_t SYMBOL_size` in namespace kvr::detail. Run with cmake -P.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
# Sixteen bytes per line, then each byte as 0x.., .
string(REPEAT "[0-9a-f]" 32 line_pattern)
string(REGEX REPLACE "(${line_pattern})" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT_NAME} at build time; do not edit.\n"
"#include <cstddef>\n#include <cstdint>\n\n"
"namespace kvr::detail {\n\n"
"extern const std::uint8_t ${SYMBOL}[] = {\n${bytes}\n};\n"
"extern const std::size_t ${SYMBOL}_size = ${size};\n\n"
"}  // namespace kvr::detail\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
