#include "updater/updatersettings.h"

namespace qen::updater {

std::string UpdaterSettings::rootUrl() const
{
    return "https://" + host + "/";
}

std::string UpdaterSettings::manifestUrl() const
{
    return rootUrl() + "api/v1/client/manifest?platform=" + platform;
}

std::string UpdaterSettings::downloadPageUrl() const
{
    return rootUrl() + "download";
}

std::string UpdaterSettings::imageryPrefix() const
{
    return rootUrl() + "ga/";
}

} // namespace qen::updater
