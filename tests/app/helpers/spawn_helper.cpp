// Started by the platform tests.
//   spawn_helper record <file> <args...>  writes each argument, NUL-ended, to <file>
//   spawn_helper wait <seconds>           sleeps, so that it can be found and killed
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "record") == 0) {
        const std::string file = argv[2];
        const std::string partial = file + ".partial";
        FILE* out = std::fopen(partial.c_str(), "wb");
        if (!out)
            return 2;
        for (int i = 3; i < argc; ++i)
            std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, out);
        if (std::fclose(out) != 0)
            return 2;
        return std::rename(partial.c_str(), file.c_str()) == 0 ? 0 : 2;
    }
    if (argc >= 3 && std::strcmp(argv[1], "wait") == 0) {
        std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[2])));
        return 0;
    }
    return 1;
}
