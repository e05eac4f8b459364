#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace ringvale {

// The console's pages, built into the program from web/pages/ (nothing is read from disk), each
// also kept compressed (gzip) and named by a validator of its content.
struct ConsolePage {
    std::string contentType;
    std::shared_ptr<const std::string> body;
    std::shared_ptr<const std::string> gzipped; // none when compressing would not make it smaller
    std::string etag;                           // "\"…\"", from the content
};

// The page at a path ("/" is index.html, "/favicon.ico" the icon); nullptr for any other path.
const ConsolePage* consolePage(std::string_view path);

} // namespace ringvale
