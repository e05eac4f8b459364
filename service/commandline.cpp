#include "service/commandline.h"

#include <cstring>

namespace ringvale {

const char* usageText() {
    return "usage: ringvale [--campus ADDRESS [--publish] [--campus-insecure]] [--service]\n"
           "       ringvale --rings-on YYYY-MM-DD | --import-holidays FILE.ics\n"
           "       ringvale --campus ADDRESS --publish --play FILE | --alarm FILE | --stop\n"
           "\n"
           "  --service            ring without a window (for a systemd user service)\n"
           "  --campus ADDRESS     join a campus: mqtt://USER:PASSWORD@HOST[:PORT]/CAMPUS (mqtts:// for "
           "TLS)\n"
           "  --publish            this copy is the office: the buildings follow its timetables\n"
           "  --campus-insecure    allow a campus link without a user name and password\n"
           "  --play FILE          play FILE once in every building, then end\n"
           "  --alarm FILE         repeat FILE in every building until stopped, then end\n"
           "  --stop               stop what plays in every building, then end\n"
           "  --rings-on DATE      print the timetable and bells of a day\n"
           "  --import-holidays F  add the all-day events of an iCalendar file as days without bells\n"
           "  --version, --help\n";
}

CommandLine parseCommandLine(int argc, char* argv[]) {
    CommandLine line;
    const auto valueOf = [&](int& i, const char* option) -> std::optional<std::string> {
        if (i + 1 >= argc) {
            line.error = std::string(option) + " needs a value";
            return std::nullopt;
        }
        return std::string(argv[++i]);
    };
    for (int i = 1; i < argc && line.error.empty(); ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--service") == 0) {
            line.service = true;
        } else if (std::strcmp(arg, "--help") == 0) {
            line.help = true;
        } else if (std::strcmp(arg, "--version") == 0) {
            line.version = true;
        } else if (std::strcmp(arg, "--publish") == 0) {
            line.publish = true;
        } else if (std::strcmp(arg, "--campus-insecure") == 0) {
            line.insecure = true;
        } else if (std::strcmp(arg, "--stop") == 0) {
            line.send = CommandLine::Send::Stop;
        } else if (std::strcmp(arg, "--rings-on") == 0) {
            line.ringsOn = valueOf(i, arg);
        } else if (std::strcmp(arg, "--import-holidays") == 0) {
            line.importHolidays = valueOf(i, arg);
        } else if (std::strcmp(arg, "--campus") == 0) {
            line.campus = valueOf(i, arg);
        } else if (std::strcmp(arg, "--play") == 0 || std::strcmp(arg, "--alarm") == 0) {
            line.send = arg[2] == 'p' ? CommandLine::Send::Play : CommandLine::Send::Alarm;
            line.sendFile = valueOf(i, arg).value_or("");
        } else if (std::strncmp(arg, "--", 2) == 0 && std::strcmp(arg, "--") != 0) {
            line.error = std::string("unknown option ") + arg;
        } else {
            line.others.emplace_back(arg);
        }
    }
    if (line.error.empty() && (line.publish || line.insecure) && !line.campus)
        line.error = "--publish and --campus-insecure go with --campus";
    if (line.error.empty() && line.send != CommandLine::Send::None && (!line.campus || !line.publish))
        line.error = "--play, --alarm and --stop are sent as the office: give --campus ADDRESS --publish";
    return line;
}

CampusChoice chooseCampus(const CommandLine& line, const std::filesystem::path& programDir) {
    CampusChoice choice;
    if (line.campus) {
        CampusAddressParse parsed = parseCampusAddress(*line.campus);
        if (!parsed.address)
            return {std::nullopt,
                    "--campus: " + parsed.error}; // the address may hold a password: not repeated
        choice.setup = CampusSetup{*parsed.address, line.publish ? CampusRole::Office : CampusRole::Building,
                                   line.insecure};
    } else {
        CampusSetupRead saved = readCampusSetup(programDir);
        if (!saved.error.empty())
            return {std::nullopt, saved.error};
        choice.setup = saved.setup;
    }
    if (choice.setup) {
        if (std::string problem = campusSetupProblem(*choice.setup); !problem.empty())
            return {std::nullopt, problem};
    }
    return choice;
}

} // namespace ringvale
