#include "Kestrane/app/ProblemReport.h"

#include <sys/utsname.h>

#include <QClipboard>
#include <QGuiApplication>

#include <cctype>
#include <sstream>

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/upkeep/LastCrash.h"
#include "Kestrane/upkeep/UpdateWording.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/system/MailHandler.h"

namespace vestagon {

namespace {

constexpr const char* defaultSupportAddress = "support@vestagon.app";

std::string readAll(const char* path) {
    auto read = platform::readFile(path, platform::maxTextFileBytes);
    return read.ok() ? platform::stringFrom(*read.data) : std::string();
}

platform::Date nowOf(const ProblemReport::Environment& e) { return e.now ? e.now() : platform::Date::now(); }

platform::Defaults& defaultsOf(const ProblemReport::Environment& e) {
    return e.defaults ? *e.defaults : platform::Defaults::standard();
}

std::string normalisedLineEnds(const std::string& text) {
    std::string lf;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            lf += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            lf += text[i];
        }
    }
    std::string crlf;
    for (char c : lf) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return crlf;
}

std::string percentEncoded(const std::string& text) {
    static constexpr std::string_view unreserved = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    std::string out;
    for (unsigned char c : text) {
        if (unreserved.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
            continue;
        }
        out += '%';
        out += "0123456789ABCDEF"[c >> 4];
        out += "0123456789ABCDEF"[c & 0xF];
    }
    return out;
}

}  // namespace

std::string ProblemReport::supportAddress() {
    auto address = platform::Bundle::main().string("VestagonSupportAddress");
    return address && !address->empty() ? *address : std::string(defaultSupportAddress);
}

void ProblemReport::begin(Decided decided) { begin(Environment{}, std::move(decided)); }
void ProblemReport::openMail(bool includeCrash, Opened opened) {
    openMail(includeCrash, Environment{}, std::move(opened));
}

void ProblemReport::begin(const Environment& environment, Decided decided) {
    if (LastCrash::recent(nowOf(environment), defaultsOf(environment))) {
        if (decided) decided(Mode::review);
        return;
    }
    openMail(false, environment, [decided = std::move(decided)](bool opened) {
        if (decided) decided(opened ? std::nullopt : std::optional<Mode>(Mode::copy));
    });
}

void ProblemReport::openMail(bool includeCrash, const Environment& environment, Opened opened) {
    std::optional<std::string> crash;
    if (includeCrash)
        if (auto recent = LastCrash::recent(nowOf(environment), defaultsOf(environment))) crash = recent->summary;
    bool on = environment.isOn ? environment.isOn() : KestraneStore::shared().armed.get();
    std::string url = mailURL(subject, body(currentAbout(on), crash));
    // A launch that failed is a failure, whatever the mail program might have said.
    if (environment.openURL)
        environment.openURL(url, std::move(opened));
    else
        platform::MailHandler::open(url, std::move(opened));
}

std::string ProblemReport::mailURL(const std::string& subjectText, const std::string& bodyText) {
    return "mailto:" + supportAddress() + "?subject=" + percentEncoded(normalisedLineEnds(subjectText)) +
           "&body=" + percentEncoded(normalisedLineEnds(bodyText));
}

std::string ProblemReport::body(const AboutComputer& about, const std::optional<std::string>& crash) {
    std::string text = "\n\nAbout this computer\nVestagon version: " + about.version + "\nBuild: " + buildWords(about) +
                       "\nSystem: " + about.system + "\nComputer model: " + about.model +
                       "\nVestagon: " + (about.isOn ? "On" : "Off");
    std::string summary = crash ? trimmedWhiteSpace(*crash) : std::string();
    if (!summary.empty()) text += "\n\nLast crash (sent only because you chose to include it)\n" + summary;
    return text;
}

std::string ProblemReport::buildWords(const AboutComputer& about) {
    // The Info file names the channel a package was made for; a copy built and run from the source says so,
    // whatever its Info file holds.
    switch (about.place) {
        case platform::ProgramPlace::package: return about.website ? "Website" : "Debian package";
        case platform::ProgramPlace::prefix: return "Built from source, installed";
        case platform::ProgramPlace::elsewhere: break;
    }
    return "Built from source, run from its build folder";
}

void ProblemReport::copyToClipboard(const std::string& text) {
    if (auto* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(QString::fromStdString(text));
    }
}

std::string ProblemReport::systemText(const std::string& osRelease, const std::string& kernelRelease) {
    auto value = [&osRelease](std::string_view key) {
        std::string found;
        std::istringstream lines(osRelease);
        for (std::string line; std::getline(lines, line);) {
            if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=') continue;
            found = line.substr(key.size() + 1);
            if (found.size() >= 2 && (found.front() == '"' || found.front() == '\'') && found.back() == found.front())
                found = found.substr(1, found.size() - 2);
        }
        return trimmedWhiteSpace(found);
    };
    std::string name = value("NAME"), version = value("VERSION_ID");
    std::string system = name.empty() ? version : version.empty() ? name : name + " " + version;
    std::string kernel = trimmedWhiteSpace(kernelRelease);
    if (system.empty()) system = "Unknown";
    return kernel.empty() ? system : system + " (Linux " + kernel + ")";
}

std::string ProblemReport::modelText(const std::string& vendor, const std::string& product) {
    std::string maker = trimmedWhiteSpace(vendor), model = trimmedWhiteSpace(product);
    // Firmware that was never filled in says so in words of its own; they name nothing.
    for (std::string* field : {&maker, &model}) {
        std::string lower;
        for (unsigned char c : *field) lower += static_cast<char>(std::tolower(c));
        for (const char* blank : {"to be filled by o.e.m.", "system product name", "system manufacturer",
                                  "default string", "not applicable", "none"})
            if (lower == blank) field->clear();
    }
    if (model.empty()) return maker.empty() ? "Unknown" : maker;
    if (maker.empty() || model.starts_with(maker)) return model;
    return maker + " " + model;
}

ProblemReport::AboutComputer ProblemReport::currentAbout(bool isOn) {
    static const bool website = platform::Bundle::main().string("VestagonDistribution") == "direct";
    AboutComputer about;
    about.version = UpdateWording::runningVersion();
    if (about.version.empty()) about.version = "Unknown";
    about.website = website;
    about.place = platform::runningProgramPlace();
    std::string osRelease = readAll("/etc/os-release");
    if (osRelease.empty()) osRelease = readAll("/usr/lib/os-release");
    utsname names{};
    std::string kernel = ::uname(&names) == 0 ? std::string(names.release) : std::string();
    about.system = systemText(osRelease, kernel);
    about.model = modelText(readAll("/sys/class/dmi/id/sys_vendor"), readAll("/sys/class/dmi/id/product_name"));
    // Boards without DMI (most ARM machines) name themselves in the device tree, ended by a NUL.
    if (about.model == "Unknown") {
        std::string tree = readAll("/sys/firmware/devicetree/base/model");
        about.model = modelText("", tree.substr(0, tree.find('\0')));
    }
    about.isOn = isOn;
    return about;
}

}  // namespace vestagon
