#include <fstream>

// Records its arguments, each followed by a zero byte, in the file
// "arguments" of its current folder.
int main(int argc, char** argv) {
    std::ofstream out("arguments", std::ios::binary);
    for (int i = 1; i < argc; ++i) {
        out << argv[i] << '\0';
    }
    return out ? 0 : 1;
}
