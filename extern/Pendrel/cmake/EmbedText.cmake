# Turns a text file into a C++ constant, run at build time so that editing the file
# rebuilds the library:
#   cmake -DINPUT=model.json -DOUTPUT=Model.cpp -DNAME=modelText -DHEADER=Model.h -P EmbedText.cmake
# Each line becomes one ordinary string literal (escaped, its CR and LF kept), since
# compilers may rewrite the line ends inside a raw literal and limit a single literal's length.

file(READ "${INPUT}" content)
string(REPLACE "\\" "\\\\" content "${content}")
string(REPLACE "\"" "\\\"" content "${content}")
string(REPLACE "\t" "\\t" content "${content}")
string(REPLACE "\r" "\\r" content "${content}")
string(REPLACE "\n" "\\n\"\n\"" content "${content}")

file(WRITE "${OUTPUT}"
     "// Generated from ${INPUT} by EmbedText.cmake; edit that file instead.\n"
     "#include \"${HEADER}\"\n\n"
     "namespace orvale\n{\n"
     "const char ${NAME}[] =\n\"${content}\";\n"
     "} // namespace orvale\n")
