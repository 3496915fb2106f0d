#include "services/imagery/mapimagerystore.h"

#include "app/core/crypt.h"
#include "app/core/logger.h"
#include "game/things/types/thingtypemanager.h"
#include "net/http/http.h"
#include "net/http/httpresult.h"
#include "services/imagery/digesthex.h"
#include "services/imagery/imagecache.h"
#include "services/imagery/mapimagery.h"

#include <filesystem>
#include <set>

MapImageryStore g_mapImageryStore;

using namespace qen::imgcache;

std::string MapImageryStore::sha256Hex(const std::string& bytes)
{
    return g_crypt.sha256(bytes);
}

std::string MapImageryStore::dir() const
{
    return cacheDir().string();
}

std::string MapImageryStore::verify(int floor, const std::string& file, const std::string& hash, int size)
{
    if (!validPackName(floor, file, hash, size))
        return statusWord(BadName);
    std::string contents;
    return statusWord(readVerified(cacheDir(), file, size, hash, sha256Hex, contents));
}

std::string MapImageryStore::load(int floor, const std::string& file, const std::string& hash, int size,
                                  const std::string& mapDigest, const std::string& datDigest)
{
    if (!validPackName(floor, file, hash, size))
        return statusWord(BadName);
    std::string contents;
    if (const int status = readVerified(cacheDir(), file, size, hash, sha256Hex, contents); status != Ok)
        return statusWord(status);
    if (!g_things.isDatLoaded())
        return statusWord(DatNotLoaded);
    const std::string loadedDat = g_things.getDatSha256();
    if (contents.size() <= 75 || !isLowerHex(mapDigest, 64) || !isLowerHex(datDigest, 64) || !isLowerHex(loadedDat, 64))
        return statusWord(ParseFailed);
    if (digestHex(contents, 12) != mapDigest || digestHex(contents, 44) != datDigest || loadedDat != datDigest) {
        g_logger.warning("[mapimg] cached pack {} was built for another map or dat than the index or the loaded dat", file);
        return statusWord(DatMismatch);
    }
    std::string error;
    if (g_mapImagery.loadFloor(floor, contents, error))
        return statusWord(Ok);
    if (error == "dat not loaded" || error == "no item types")
        return statusWord(DatNotLoaded);
    g_logger.warning("[mapimg] cached pack {} rejected: {}", file, error);
    std::error_code ignored;
    std::filesystem::remove(cacheDir() / file, ignored);
    return statusWord(ParseFailed);
}

std::string MapImageryStore::store(int floor, const std::string& path, const std::string& file, const std::string& hash, int size)
{
    if (!validPackName(floor, file, hash, size))
        return statusWord(BadName);
#ifdef QEN_NO_HTTP_CLIENT
    // Fuzzing builds leave the HTTP client out (src/net/CMakeLists.txt).
    (void)path;
    const HttpResultPtr result;
#else
    const HttpResultPtr result = g_http.getFile(path);
#endif
    if (!result)
        return statusWord(Missing);
    int status = Ok;
    if (!hostPinned(result->url, m_pinnedPrefix))
        status = BadHost;
    else if (size < 1 || static_cast<size_t>(size) > MaxPackBytes || result->response.size() != static_cast<size_t>(size))
        status = BadSize;
    else if (sha256Hex(result->response) != hash)
        status = BadHash;
    else
        status = writeAtomically(cacheDir(), file, result->response);
    // A failed download is not offered again.
#ifndef QEN_NO_HTTP_CLIENT
    g_http.eraseFile(path);
#endif
    return statusWord(status);
}

int MapImageryStore::prune(const std::vector<std::string>& keep)
{
    return pruneDir(cacheDir(), std::set<std::string>(keep.begin(), keep.end()));
}
