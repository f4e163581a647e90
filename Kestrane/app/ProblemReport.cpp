#include "Kestrane/app/ProblemReport.h"

#include <sys/utsname.h>

#include <QClipboard>
#include <QGuiApplication>

#include <fstream>
#include <sstream>

#include "Kestrane/app/LastCrash.h"
#include "Kestrane/app/UpdateWording.h"
#include "Kestrane/core/KestraneStore.h"
#include "platform/foundation/Bundle.h"
#include "platform/system/MailHandler.h"

namespace vestagon {

namespace {

constexpr const char* defaultSupportAddress = "support@vestagon.app";

std::string readAll(const char* path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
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
    static constexpr std::string_view unreserved =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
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

std::optional<ProblemReport::Mode> ProblemReport::begin() { return begin(Environment{}); }
bool ProblemReport::openMail(bool includeCrash) { return openMail(includeCrash, Environment{}); }

std::optional<ProblemReport::Mode> ProblemReport::begin(const Environment& environment) {
    if (!LastCrash::recent(nowOf(environment), defaultsOf(environment))) {
        if (openMail(false, environment)) return std::nullopt;
        return Mode::copy;
    }
    return Mode::review;
}

bool ProblemReport::openMail(bool includeCrash, const Environment& environment) {
    std::optional<std::string> crash;
    if (includeCrash)
        if (auto recent = LastCrash::recent(nowOf(environment), defaultsOf(environment))) crash = recent->summary;
    bool on = environment.isOn ? environment.isOn() : KestraneStore::shared().armed.get();
    std::string url = mailURL(subject, body(currentAbout(on), crash));
    // A launch that failed is a failure, whatever the mail program might have said.
    return environment.openURL ? environment.openURL(url) : platform::MailHandler::open(url);
}

std::string ProblemReport::mailURL(const std::string& subjectText, const std::string& bodyText) {
    return "mailto:" + supportAddress() + "?subject=" + percentEncoded(normalisedLineEnds(subjectText)) +
           "&body=" + percentEncoded(normalisedLineEnds(bodyText));
}

std::string ProblemReport::body(const AboutMac& about, const std::optional<std::string>& crash) {
    std::string text = "\n\nAbout this Mac\nVestagon version: " + about.version +
                       "\nBuild: " + (about.website ? "Website" : "App Store") + "\nmacOS: " + about.macOS +
                       "\nMac model: " + about.model + "\nVestagon: " + (about.isOn ? "On" : "Off");
    std::string summary = crash ? trimmedWhiteSpace(*crash) : std::string();
    if (!summary.empty()) text += "\n\nLast crash (sent only because you chose to include it)\n" + summary;
    return text;
}

void ProblemReport::copyToClipboard(const std::string& text) {
    if (auto* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(QString::fromStdString(text));
    }
}

std::string ProblemReport::systemText(const std::string& osRelease, const std::string& kernelRelease) {
    std::string version;
    std::istringstream lines(osRelease);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("VERSION_ID=")) continue;
        version = line.substr(11);
        if (version.size() >= 2 && (version.front() == '"' || version.front() == '\'') && version.back() == version.front())
            version = version.substr(1, version.size() - 2);
    }
    version = trimmedWhiteSpace(version);
    std::string kernel = trimmedWhiteSpace(kernelRelease);
    if (version.empty()) version = "Unknown";
    return kernel.empty() ? version : version + " (" + kernel + ")";
}

ProblemReport::AboutMac ProblemReport::currentAbout(bool isOn) {
    static const bool website = platform::Bundle::main().string("VestagonDistribution") == "direct";
    AboutMac about;
    about.version = UpdateWording::runningVersion();
    if (about.version.empty()) about.version = "Unknown";
    about.website = website;
    std::string osRelease = readAll("/etc/os-release");
    if (osRelease.empty()) osRelease = readAll("/usr/lib/os-release");
    utsname names{};
    std::string kernel = ::uname(&names) == 0 ? std::string(names.release) : std::string();
    about.macOS = systemText(osRelease, kernel);
    about.model = trimmedWhiteSpace(readAll("/sys/class/dmi/id/product_name"));
    if (about.model.empty()) about.model = "Unknown";
    about.isOn = isOn;
    return about;
}

}  // namespace vestagon
