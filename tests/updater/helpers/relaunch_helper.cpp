// Started by the relaunch tests in place of a new build. Writes to the file
// that QEN_RELAUNCH_RECORD names: its working folder, the descriptors it
// inherited above 2, then every argument; each entry NUL-ended.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* record = std::getenv("QEN_RELAUNCH_RECORD");
    if (!record)
        return 2;
    std::string text;
    char folder[4096];
    if (!::getcwd(folder, sizeof folder))
        return 2;
    text.append(folder).push_back('\0');

    std::string descriptors;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(dir);
        while (const dirent* entry = ::readdir(dir)) {
            const int fd = std::atoi(entry->d_name);
            if (entry->d_name[0] != '.' && fd > 2 && fd != own)
                descriptors += std::to_string(fd) + " ";
        }
        ::closedir(dir);
    }
    text.append(descriptors).push_back('\0');
    for (int i = 1; i < argc; ++i)
        text.append(argv[i]).push_back('\0');

    const std::string partial = std::string(record) + ".partial";
    FILE* out = std::fopen(partial.c_str(), "wb");
    if (!out)
        return 2;
    std::fwrite(text.data(), 1, text.size(), out);
    if (std::fclose(out) != 0)
        return 2;
    return std::rename(partial.c_str(), record) == 0 ? 0 : 2;
}
