#pragma once

#include <string>

// Names taken from downloaded archives and update lists, which are outside
// input: nothing they name may land outside the folder they are written to.
namespace archiveentryname {

// False for a name with a root ("/x", "\x"), a drive or other ":" in its
// first component, or a ".." that normalising leaves; "/" and "\" both separate.
bool isSafeRelative(const std::string& name);

// The name below the destination folder that an entry is unpacked to, after
// the prefix is matched and optionally stripped; empty when the entry is skipped.
std::string outputName(const std::string& entryName, const std::string& prefix, bool strip);

}
