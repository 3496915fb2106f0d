#include "resources/secrets/secretrecord.h"

namespace secretrecord {

namespace {

constexpr std::string_view NamedTag = "QENLXSEC2:";
constexpr std::string_view UnnamedTag = "QENLXSEC1:";
constexpr std::string_view ForeignTag = "QENDPAPI1:";
constexpr std::string_view KeyringName = "keyring";
constexpr std::string_view FileName = "file";
// Longer than any key name: a header without its colon by then is damaged.
constexpr size_t MaxKeyName = 16;

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.size() > prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}

Record parse(std::string_view content)
{
    Record record;
    if (startsWith(content, NamedTag)) {
        record.form = Form::Named;
        const std::string_view rest = content.substr(NamedTag.size());
        const size_t colon = rest.substr(0, MaxKeyName).find(':');
        if (colon == std::string_view::npos)
            return record;
        const std::string_view name = rest.substr(0, colon);
        if (name == KeyringName)
            record.key = SecretKeyStore::Place::Keyring;
        else if (name == FileName)
            record.key = SecretKeyStore::Place::File;
        record.sealed = rest.substr(colon + 1);
    } else if (startsWith(content, UnnamedTag)) {
        record.form = Form::Unnamed;
        record.sealed = content.substr(UnnamedTag.size());
    } else if (startsWith(content, ForeignTag)) {
        record.form = Form::Foreign;
    }
    return record;
}

std::string make(SecretKeyStore::Place key, std::string_view sealed)
{
    std::string content(NamedTag);
    content += describe(key);
    content += ':';
    content += sealed;
    return content;
}

std::string_view describe(SecretKeyStore::Place key)
{
    return key == SecretKeyStore::Place::Keyring ? KeyringName : FileName;
}

}
