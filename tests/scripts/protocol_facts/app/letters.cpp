void Letters() {
    for (char letter = 'C'; letter < 'Z'; ++letter) {}   // found: 'C' and 'Z'
    for (char letter = 'C'; letter <= 'Y'; ++letter) {}  // found: 'C' and 'Y'
    bool isLetter = (c >= 'A' && c <= 'Z');              // the alphabet: not drive letters
}
const char* help = "looks for files (Q47??1*.*) here";   // found: the file-name pattern
std::string Name(std::string digits) { return "Q47AB1CD." + digits; }  // found
std::string Shown(bool kernel) { return kernel ? "0000" : revision; }  // found: a revision
const char* raw = R"(Q47??1*.*)";                        // found: in a raw string too
