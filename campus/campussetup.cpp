#include "campus/campussetup.h"

#include "core/codepage.h"
#include "core/filestore.h"
#include "core/profilefile.h"

namespace ringvale {

namespace {
RINGVALE_GBK_TEXT(campusSection, "校园")
RINGVALE_GBK_TEXT(addressKey, "地址")
RINGVALE_GBK_TEXT(officeKey, "总控")
RINGVALE_GBK_TEXT(insecureKey, "允许无密码")
RINGVALE_GBK_TEXT(caKey, "根证书")

std::filesystem::path setupPath(const std::filesystem::path& programDir) {
    return programDir / std::filesystem::u8path(kCampusFileName);
}
} // namespace

std::string campusSetupProblem(const CampusSetup& setup) {
    if (!setup.address.hasCredentials() && !setup.insecure)
        return "a campus link needs a user name and a password in its address "
               "(mqtt://USER:PASSWORD@HOST/CAMPUS); without them, only with --campus-insecure";
    return {};
}

CampusSetupRead readCampusSetup(const std::filesystem::path& programDir) {
    const FileRead file = readProfileFile(setupPath(programDir));
    if (!file.ok())
        return {};
    const std::string address = readProfileValue(file.bytes, campusSection(), addressKey());
    if (address.empty())
        return {};
    CampusAddressParse parsed = parseCampusAddress(address);
    if (!parsed.address)
        return {std::nullopt, std::string(kCampusFileName) + ": " + parsed.error};
    CampusSetup setup;
    setup.address = *parsed.address;
    setup.role = readProfileValue(file.bytes, campusSection(), officeKey()) == "1" ? CampusRole::Office
                                                                                   : CampusRole::Building;
    setup.insecure = readProfileValue(file.bytes, campusSection(), insecureKey()) == "1";
    setup.caFile = utf8FromGbk(readProfileValue(file.bytes, campusSection(), caKey()));
    return {setup, {}};
}

std::string campusSetupWithoutPassword(std::string_view text) {
    CampusAddressParse parsed = parseCampusAddress(readProfileValue(text, campusSection(), addressKey()));
    if (!parsed.address)
        return std::string(text);
    parsed.address->password.clear();
    return withProfileValue(text, campusSection(), addressKey(), campusAddressText(*parsed.address));
}

std::string campusSetupWithPasswordOf(std::string_view restored, std::string_view current) {
    CampusAddressParse wanted = parseCampusAddress(readProfileValue(restored, campusSection(), addressKey()));
    const CampusAddressParse now =
        parseCampusAddress(readProfileValue(current, campusSection(), addressKey()));
    if (!wanted.address || !now.address || !wanted.address->password.empty())
        return std::string(restored);
    CampusAddress withoutPassword = *now.address;
    withoutPassword.password.clear();
    if (!(withoutPassword == *wanted.address))
        return std::string(restored);
    return withProfileValue(restored, campusSection(), addressKey(), campusAddressText(*now.address));
}

bool writeCampusSetup(const std::filesystem::path& programDir, const std::optional<CampusSetup>& setup) {
    const auto path = setupPath(programDir);
    if (!setup) {
        std::error_code error;
        std::filesystem::remove(path, error);
        return !error;
    }
    std::string text = withProfileValue({}, campusSection(), addressKey(), campusAddressText(setup->address));
    text =
        withProfileValue(text, campusSection(), officeKey(), setup->role == CampusRole::Office ? "1" : "0");
    text = withProfileValue(text, campusSection(), insecureKey(), setup->insecure ? "1" : "0");
    if (!setup->caFile.empty())
        text = withProfileValue(text, campusSection(), caKey(), gbkFromUtf8(setup->caFile));
    // It holds the broker password: for this user's eyes only, from its first byte.
    return writeFileAtomic(path, text, 0600);
}

} // namespace ringvale
