// A program the vault's relaunch test starts and kills, as the real program would be killed: it makes a
// vault client over the loopback service, hands it one photo and lets the upload go on its way (the test sees it
// arrive at the service), and runs until killed.
//
//   vault_upload_child <base-url> <defaults-file> <blob-folder> <photo-file> <unlock-id> <index>
//
// The bearer token comes from the environment (VESTAGON_TEST_TOKEN), never from the command line; the
// background session's journal goes where XDG_DATA_HOME says.
#include <QCoreApplication>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "Kestrane/vault/WebVault.h"
#include "platform/net/LiveURLSession.h"
#include "platform/runtime/Runtime.h"
#include "tests/support/FakeVaultAccount.h"

int main(int argc, char** argv) {
    if (argc != 7) return 2;
    QCoreApplication app(argc, argv);
    platform::LiveRuntime runtime;
    const char* token = std::getenv("VESTAGON_TEST_TOKEN");
    auto account = std::make_shared<testsupport::FakeVaultAccount>();
    account->signIn(token ? token : "", "owner@example.com");

    vestagon::WebVault::Parts c;
    c.account = account;
    c.serviceURL = *platform::URL::parse(argv[1]);
    c.defaults = platform::Defaults::atPath(argv[2]);
    c.makeSession = [](platform::URLSessionConfiguration configuration, std::weak_ptr<platform::URLSessionDelegate> d) {
        return std::static_pointer_cast<platform::URLSession>(
            platform::LiveURLSession::make(std::move(configuration), d));
    };
    c.sharedSession = [] { return platform::URLSession::shared(); };
    const std::filesystem::path blobs = argv[3];
    c.blobFolder = [blobs] { return std::optional<std::filesystem::path>(blobs); };
    c.encoder = vestagon::PhotoShrinker::jpegEncoder();
    auto vault = vestagon::WebVault::make(std::move(c));

    std::ifstream in(argv[4], std::ios::binary);
    vestagon::WebVaultUpload upload;
    upload.jpeg.assign(std::istreambuf_iterator<char>(in), {});
    upload.eventID = *platform::UUID::parse(argv[5]);
    upload.index = std::atoi(argv[6]);
    upload.photoID = platform::UUID::random();
    upload.meta.kind = "unlock";
    upload.meta.device = "Mac";
    upload.meta.timeZone = "UTC";
    auto batch = vault->upload({upload});
    return app.exec();
}
