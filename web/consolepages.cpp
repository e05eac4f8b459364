#include "web/consolepages.h"

#include "web/consolesessions.h"

#include <zlib.h>

#include <cstddef>
#include <map>
#include <utility>

namespace ringvale::pages {
extern const std::pair<std::string_view, std::string_view> embedded_files[];
extern const std::size_t embedded_file_count;
} // namespace ringvale::pages

namespace ringvale {

namespace {

std::string contentTypeOf(std::string_view name) {
    static const std::pair<std::string_view, const char*> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".webmanifest", "application/manifest+json"},
    };
    for (const auto& [ending, type] : kTypes)
        if (name.ends_with(ending))
            return type;
    return "application/octet-stream";
}

// The gzip stream of the bytes, or none when it would not be smaller.
std::shared_ptr<const std::string> gzipOf(std::string_view bytes) {
    z_stream stream{};
    constexpr int kGzipWindow = 15 + 16; // deflate's largest window, with a gzip wrapper
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindow, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return nullptr;
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END || out.size() >= bytes.size())
        return nullptr;
    return std::make_shared<const std::string>(std::move(out));
}

std::map<std::string, ConsolePage, std::less<>> makePages() {
    std::map<std::string, ConsolePage, std::less<>> made;
    for (std::size_t i = 0; i < pages::embedded_file_count; ++i) {
        const auto& [name, bytes] = pages::embedded_files[i];
        ConsolePage page;
        page.contentType = contentTypeOf(name);
        page.body = std::make_shared<const std::string>(bytes);
        if (!page.contentType.starts_with("image/png"))
            page.gzipped = gzipOf(bytes);
        page.etag = "\"" + digestHex(*page.body, "page").substr(0, 32) + "\"";
        made.emplace("/" + std::string(name), std::move(page));
    }
    return made;
}

} // namespace

const ConsolePage* consolePage(std::string_view path) {
    static const std::map<std::string, ConsolePage, std::less<>> pages = makePages();
    if (path == "/")
        path = "/index.html";
    else if (path == "/favicon.ico")
        path = "/icon.ico";
    const auto found = pages.find(path);
    return found == pages.end() ? nullptr : &found->second;
}

} // namespace ringvale
