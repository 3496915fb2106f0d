#pragma once

#include <string>
#include <string_view>

// Record files live in "records" below the working directory, under bare
// names only: letters, digits, ".", "_" and "-", never ".." or a path.
namespace packetrecordfile {

constexpr std::string_view Folder = "records";

bool isValidName(std::string_view name);
// Logs the refusal when the name is not valid.
bool checkName(std::string_view name);
std::string path(std::string_view name);

}
