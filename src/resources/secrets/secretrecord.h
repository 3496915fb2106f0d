#pragma once

#include "resources/secrets/secretkeystore.h"

#include <optional>
#include <string>
#include <string_view>

// The content of a secret file. The current form names the key that sealed
// it, so a record opens whichever key the session found first:
// "QENLXSEC2:keyring:" or "QENLXSEC2:file:" followed by the sealed bytes.
namespace secretrecord {

enum class Form
{
    Named,   // the current form; key is empty when the name is unknown here
    Unnamed, // "QENLXSEC1:" and the sealed bytes, written before records named their key
    Foreign, // the other platform's protected blob: it opens only there
    Older    // the settings cipher's text
};

struct Record
{
    Form form{ Form::Older };
    std::optional<SecretKeyStore::Place> key;
    std::string_view sealed;
};

Record parse(std::string_view content);
std::string make(SecretKeyStore::Place key, std::string_view sealed);
// The name the header gives the key: "keyring" or "file".
std::string_view describe(SecretKeyStore::Place key);

}
