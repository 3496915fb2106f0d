#pragma once

// Makes the window's icon and cursor pictures come from the virtual file
// system; a name without an extension is tried as a PNG file.
void installResourceImageReader();
