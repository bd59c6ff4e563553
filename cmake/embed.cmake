# Turns a file into a C++ function returning its bytes:
#   cmake -DINPUT=file -DOUTPUT=file.cpp -DFUNCTION=ns::name -DHEADER=core/x.h -P embed.cmake
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(LENGTH "${hex}" hex_length)
math(EXPR length "${hex_length} / 2")
string(REGEX MATCH "^(.*)::([^:]+)$" _ "${FUNCTION}")
file(WRITE "${OUTPUT}.new" "// Generated from ${INPUT}; do not edit.\n#include \"${HEADER}\"\n\nnamespace ${CMAKE_MATCH_1} {\n\nstd::string_view ${CMAKE_MATCH_2}() noexcept {\n    static constexpr char bytes[] = {${bytes} '\\0'};\n    return {bytes, ${length}};\n}\n\n}  // namespace ${CMAKE_MATCH_1}\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
