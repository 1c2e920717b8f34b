/*
 * Turns a finished measurement into what the person sees, copies and saves. show_result fills the
 * controls and leaves the table's text in table_text_, from which copy_table serves the clipboard.
 * result_json builds the JSON both for the copy kept automatically and for a save, and needs
 * result_ to be set first. Both ways of saving end in save_as, whether the JSON comes from result_
 * in memory or from the kept file.
 */
#include "speaker_sync_window.h"

#include <algorithm>
#include <cwchar>

#include "clipboard.h"
#include "line_ends.h"
#include "measurement/sync_table.h"
#include "measurement/sync_words.h"
#include "report_json.h"
#include "result_files.h"
#include "sync_outcome.h"
#include "sync_resource_ids.h"
#include "sync_window_parts.h"
#include "sync_window_texts.h"
#include "timeline_view.h"
#include "win32/run_time_functions.h"
#include "win32/wide_text.h"

// The speaker sync window's result page: the result shown, copied, saved and kept.

using namespace sync_window;

namespace {

// The common controls' visual styles, active on this thread while it lives: the Save dialog
// looks as the system's own do, though the program's manifest leaves them out.
class VisualStyles {
  public:
    // Creates the context from the manifest resource inside the program's own module. If creating
    // or activating it fails, cookie_ stays 0 and the dialog still opens, only without the styles.
    explicit VisualStyles(HINSTANCE instance) {
        ACTCTXW context{};
        context.cbSize = sizeof context;
        context.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
        context.hModule = instance;
        context.lpResourceName = MAKEINTRESOURCEW(IDR_COMMON_CONTROLS_MANIFEST);
        context_ = CreateActCtxW(&context);
        if (context_ != INVALID_HANDLE_VALUE && !ActivateActCtx(context_, &cookie_)) {
            cookie_ = 0;
        }
    }
    // Undone in reverse order: deactivated, then released. Activations stack up per thread, so the
    // object has to end on the thread that made it.
    ~VisualStyles() {
        if (cookie_ != 0) {
            DeactivateActCtx(0, cookie_);
        }
        if (context_ != INVALID_HANDLE_VALUE) {
            ReleaseActCtx(context_);
        }
    }
    // A copy would deactivate and release the same context a second time.
    VisualStyles(const VisualStyles&) = delete;
    VisualStyles& operator=(const VisualStyles&) = delete;

  private:
    HANDLE context_ = INVALID_HANDLE_VALUE;
    ULONG_PTR cookie_ = 0;
};

} // namespace

// The order matters: the controls must exist before they take text, and verdict_text_ must be set
// before apply_layout, which counts its wrapped lines to find the window's height.
void TalvorSpeakerSync::show_result(const diagnostics::SyncMeasurement& measurement) {
    create_result_widgets();
    set_timeline_model(timeline_, timeline_model(measurement));
    table_text_ = win32::to_wide(with_crlf_line_ends(diagnostics::sync_table(measurement)));
    SetWindowTextW(table_, table_text_.c_str());
    // What to do comes first, above the picture; the window takes the height it needs.
    verdict_text_ = win32::to_wide(window_verdict(measurement));
    SetWindowTextW(verdict_, verdict_text_.c_str());
    apply_layout();
    show_page(Page::result);
    set_status(result_status(measurement), true);
}

void TalvorSpeakerSync::copy_table() {
    if (copy_to_clipboard(window_, table_text_)) {
        set_status("The table is on the clipboard.", true);
    } else {
        set_status(win32::describe_last_error("The table could not be copied"), true);
    }
}

// Dereferences result_ unchecked, so callers make sure of it: on_finished assigns it before
// keep_result, and save_json tests it. Without a diagnostic the JSON carries diagnostic_error
// instead, and the measurement goes in either way.
std::string TalvorSpeakerSync::result_json() const {
    SyncOutcome outcome;
    outcome.measurement = result_->measurement;
    return result_->diagnostic ? complete_json(*result_->diagnostic, nullptr, &outcome)
                               : failed_json(result_->diagnostic_error, nullptr, &outcome);
}

void TalvorSpeakerSync::keep_result() const {
    // As soon as it is made, so that a crash, a closed window or a failed Save… loses nothing.
    keep_result_file(result_json());
}

void TalvorSpeakerSync::save_json() {
    if (result_ && result_->measurement) {
        save_as(result_json(), result_time_);
    }
}

void TalvorSpeakerSync::save_last_result() {
    const std::optional<KeptResult> kept = read_kept_result();
    if (!kept) {
        set_status("The last result could not be read; measure again.", true);
        // Looks again at whether a result is kept, and so whether the button for it stays on
        // offer.
        update_plan();
        return;
    }
    save_as(kept->json, kept->written);
}

void TalvorSpeakerSync::save_as(const std::string& json, const SYSTEMTIME& measured) {
    const auto& dialog = win32::comdlg32();
    if (dialog.get_save_file_name == nullptr) {
        set_status("The Save dialog is not available on this PC; Copy puts the table on the "
                   "clipboard.",
                   true);
        return;
    }
    // Room for the longest path Windows takes, in characters. The zero fill also ends the default
    // name, which is copied in without its terminator.
    std::wstring path(32768, L'\0');
    // Named by when it was measured, so that a second measurement saved does not take the
    // first one's name.
    wchar_t default_name[64];
    const SYSTEMTIME& at = measured;
    // Zero-padded, so five past nine gives 0905 and the names sort by time. With a four-digit year
    // the name has 33 characters, well within the 64.
    swprintf(default_name, std::size(default_name), L"speaker-sync-%04u-%02u-%02u-%02u%02u.json",
             at.wYear, at.wMonth, at.wDay, at.wHour, at.wMinute);
    std::copy_n(default_name, std::wcslen(default_name), path.begin());
    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = window_;
    // Pairs of label and pattern, each ended by a null; the literal's own terminator adds the
    // second null that closes the list.
    request.lpstrFilter = L"JSON (*.json)\0*.json\0All files (*.*)\0*.*\0";
    request.lpstrFile = path.data();
    request.nMaxFile = static_cast<DWORD>(path.size());
    request.lpstrDefExt = L"json";
    request.lpstrTitle = L"Save the measurement as JSON";
    request.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER;
    bool saved = false;
    {
        const VisualStyles styles(instance_);
        saved = dialog.get_save_file_name(&request) != FALSE;
    }
    if (!saved) {
        // The dialog returns FALSE for a cancel too; an error code of 0 means that, and the status
        // line is left alone.
        const DWORD error = dialog.extended_error != nullptr ? dialog.extended_error() : 0;
        if (error != 0) {
            set_status("The Save dialog failed (error " + std::to_string(error) +
                           "); the result stays here.",
                       true);
        }
        return; // cancelled
    }
    // Drops the unused rest of the buffer, or its nulls would go into the file name and the
    // message.
    path.resize(std::wcslen(path.c_str()));
    const std::string name = win32::to_utf8(path);
    if (const std::optional<std::string> failure = write_file(path, json)) {
        const std::wstring kept = kept_result_path();
        set_status("Could not save " + diagnostics::quoted_name(name) + ". " + *failure +
                       ". The result stays here" +
                       (kept.empty() ? std::string()
                                     : ", and a copy is kept as " +
                                           diagnostics::quoted_name(win32::to_utf8(kept))) +
                       ".",
                   true);
    } else {
        set_status("Saved as " + diagnostics::quoted_name(name) + ".", true);
    }
}
