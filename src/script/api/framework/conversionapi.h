#pragma once

namespace script {

// The script globals tocolor, torect, topoint, tosize and pointtostring.
void registerConversionApi();

}
