#include "Kestrane/views/vault/JoinCompanyView.h"

#include <optional>
#include <string>

#include "Kestrane/views/vault/JoinCompanyLayout.h"
#include "platform/system/ComputerName.h"

namespace vestagon {

using namespace platform::ui;
using platform::Async;

namespace {

using Sentence = std::optional<std::string>;

struct Sheet {
    std::shared_ptr<WebVault> vault;
    Binding<std::string> code;
    Binding<std::optional<WebVault::OrgPreview>> preview;
    Binding<std::string> computerName;
    Binding<std::optional<WebVault::JoinReply>> reply;
    Binding<bool> busy;
    Binding<Sentence> problem;

    void lookup() const {
        if (busy.get()) return;
        Sheet sheet = *this;
        platform::spawn([sheet]() -> Async<void> {
            sheet.busy.set(true);
            sheet.problem.set(std::nullopt);
            auto asking = sheet.vault->lookup(sheet.code.get());
            auto [found, said] = co_await asking;
            sheet.preview.set(found);
            sheet.problem.set(said);
            sheet.busy.set(false);
        });
    }

    void join() const {
        if (busy.get() || !preview.get()) return;
        Sheet sheet = *this;
        platform::spawn([sheet]() -> Async<void> {
            sheet.busy.set(true);
            sheet.problem.set(std::nullopt);
            WebVault::OrgPreview org = *sheet.preview.get();
            auto joining = sheet.vault->join(org.name, org.code, sheet.computerName.get());
            auto [answer, said] = co_await joining;
            sheet.reply.set(answer);
            sheet.problem.set(said);
            sheet.busy.set(false);
        });
    }
};

constexpr StateKey<std::string> kCode{"code"};
constexpr StateKey<std::optional<WebVault::OrgPreview>> kPreview{"preview"};
constexpr StateKey<std::string> kComputerName{"computerName"};
constexpr StateKey<std::optional<WebVault::JoinReply>> kReply{"reply"};
constexpr StateKey<bool> kBusy{"busy"};
constexpr StateKey<Sentence> kProblem{"problem"};

}  // namespace

View JoinCompanyView::body(ViewContext& ctx) const {
    ctx.observe(*vault);
    ctx.observe(*account);
    Sheet sheet{vault,
                ctx.state(kCode, ""),
                ctx.state(kPreview, std::nullopt),
                ctx.state(kComputerName, platform::systemComputerName().value_or("")),
                ctx.state(kReply, std::nullopt),
                ctx.state(kBusy, false),
                ctx.state(kProblem, std::nullopt)};
    auto dismiss = ctx.environment().dismiss;

    auto keys = vault->currentKeys();
    JoinCompanyLayout::State state;
    state.code = sheet.code.get();
    if (auto org = sheet.preview.get()) state.preview = org->name;
    if (auto answer = sheet.reply.get()) state.alreadyShared = answer->status == std::string("active");
    state.computerName = sheet.computerName.get();
    state.busy = sheet.busy.get();
    state.problem = sheet.problem.get();
    state.retentionDays = keys ? keys->retentionDays : 30;
    state.email = account->email();

    JoinCompanyLayout::Actions actions{
        [code = sheet.code](std::string typed) { code.set(std::move(typed)); },
        [name = sheet.computerName](std::string typed) { name.set(std::move(typed)); },
        [sheet] { sheet.lookup(); },
        [sheet] { sheet.join(); },
        [dismiss] {
            if (dismiss) dismiss();
        },
    };
    return JoinCompanyLayout{state, actions};
}

}  // namespace vestagon
