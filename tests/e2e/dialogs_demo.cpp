// dialogs_demo: the filter and settings dialogs as real windows, for the desktop tests.
// Each is run the way the main window runs it; what it hands back is printed.
//
//   dialogs_demo filter [--scope N] [--os MASK] [--from DATE] [--to DATE] [--flags N] [--keyword K]
//       Opens over a stand-in main window ("main window"). The criteria start in the settings
//       store; at the end the stored criteria and the KBIDs of the filtered view over a small
//       fixed catalogue are printed ("view KB…,KB…").
//   dialogs_demo settings INI
//       The settings dialog over the file INI; what the shared reader then reads is printed.
// After every click the dialog's states that the click may change are printed.
#include <cstdio>
#include <cstring>
#include <string>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include "download/net_settings.h"
#include "mainwnd/dialogs/filter_apply.h"
#include "mainwnd/dialogs/filter_dlg.h"
#include "mainwnd/dialogs/setting_dlg.h"
#include "mainwnd/dialogs/v_combo_box.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_views.h"
#include "platform/text.h"
#include "skin/resource/skin_reload.h"

namespace {

// Runs one of two dialogs, chosen by the first argument, and turns its behaviour into lines of
// text on standard output. Both runs follow one pattern: a local subclass named Watched lets the
// real dialog handle a notification first and then prints the state that results. When the dialog
// has closed, the outcome is read back from where it is stored, the criteria store or the INI
// file, and not from the dialog object. The line formats are a contract with the tests, which
// search for them as exact text.
std::string Utf8(const std::wstring& text) { return platform::WideToUtf8(text); }

// Flushes after every line, because standard output sent to a file is block buffered: a test
// polling that file would otherwise see nothing until the program ends.
void Print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Hands ownership of the new record to the global patch list. The date is kept as the text given,
// without padding or checking, so the catalogue can mix "2024-4-10" with "2024-05-20".
void AddRecord(const wchar_t* kb, const wchar_t* os, const wchar_t* date, uint32_t category) {
    auto record = std::make_unique<PatchFileRecord>();
    record->KB = std::make_shared<PatchKbRecord>();
    record->KB->KBID = kb;
    record->KB->Name = std::wstring(L"Update ") + kb;
    record->KB->Pubdate = date;
    record->OSName = os;
    record->Category = category;
    record->DownURL = std::wstring(L"http://127.0.0.1/") + kb + L".msu";
    patchdb::PatchList().push_back(std::move(record));
}

void PrintCriteria(const char* what) {
    const patchdb::FilterCriteria c = ReadFilterCriteria();
    char line[1024];
    // The number before the colon counts wide characters, while the text after it is UTF-8, so the
    // two lengths agree for ASCII only. A keyword of 260 letters fits the buffer easily; anything
    // longer than 1023 bytes in all would be cut by snprintf.
    std::snprintf(line, sizeof line, "%s scope=%d os=0x%x from=%s to=%s flags=%d keyword=%zu:%s", what, c.FilterScope,
                  c.FilterOsMask, Utf8(c.FilterDateFrom).c_str(), Utf8(c.FilterDateTo).c_str(), c.FilterFlags,
                  c.FilterKeyword.size(), Utf8(c.FilterKeyword).c_str());
    Print(line);
}

int RunFilter(int argc, char** argv) {
    patchdb::RegisterFilterSettings();
    patchdb::FilterCriteria c;
    // Options come in name and value pairs from index 2. A last name without a value is ignored,
    // and an unknown name is skipped together with its value. Numbers must parse, since std::stoi
    // throws otherwise; for the mask, base 0 accepts both "0x10" and "16".
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--scope") c.FilterScope = std::stoi(value);
        else if (key == "--os") c.FilterOsMask = std::stoi(value, nullptr, 0);
        else if (key == "--from") c.FilterDateFrom = platform::Utf8ToWide(value);
        else if (key == "--to") c.FilterDateTo = platform::Utf8ToWide(value);
        else if (key == "--flags") c.FilterFlags = std::stoi(value);
        else if (key == "--keyword") c.FilterKeyword = platform::Utf8ToWide(value);
    }
    ApplyFilterCriteria(c);
    // Each record serves a distinct case: KB300 has no system and belongs to Office, KB400 lacks
    // the requested flag, and KB500 is the one dated 2024-04-30. The expected "view" lines in the
    // tests depend on these values.
    AddRecord(L"KB100", L"Win7", L"2024-4-10", kCategoryOs | kCategoryRequested);
    AddRecord(L"KB200", L"Win10", L"2024-05-20", kCategoryOs | kCategoryRequested);
    AddRecord(L"KB300", L"", L"2024-05-01", kCategoryOffice | kCategoryRequested);
    AddRecord(L"KB400", L"Win7", L"2024-03-01", kCategoryOs);
    AddRecord(L"KB500", L"WinXP", L"2024-04-30", kCategoryOs | kCategoryRequested);

    // Prints the check states after every click the dialog handles.
    class Watched : public FilterDlg {
    public:
        using FilterDlg::FilterDlg;
        // The base handler runs first, so the printed ticks are those after the click took effect.
        // Its result is passed on unchanged, which keeps the dialog's behaviour the same as
        // without the watching.
        skin::LRESULT OnBkNotify(skin::BkNotify& nm) override {
            const skin::LRESULT r = FilterDlg::OnBkNotify(nm);
            if (nm.code == skin::BkNotifyClick && View()) {
                char line[128];
                std::snprintf(line, sizeof line, "click %d dateAll=%d osAll=%d", nm.elementId,
                              View()->GetItemCheck(IdDateAll), View()->GetItemCheck(IdOsAll));
                Print(line);
            }
            return r;
        }
    };
    // A stand-in of the main window: the dialog opens over it as over the real one.
    QWidget mainWindow(nullptr, Qt::FramelessWindowHint);
    mainWindow.setWindowTitle(QStringLiteral("main window"));
    mainWindow.setGeometry(150, 120, 600, 400);
    mainWindow.show();
    // The timer fires once exec() is running. The dialog must not run before that, because a
    // quit() called ahead of exec() would have no effect and the program would stay open. The
    // captured window outlives the callback, as this function only returns after exec().
    QTimer::singleShot(0, &mainWindow, [&mainWindow] {
        // The dialog gets the criteria read back from the store, not the local c, so the store's
        // round trip is part of what is tested.
        Watched dlg(ReadFilterCriteria());
        const bool ok = RunFilterDialog(dlg, &mainWindow);
        Print(std::string("filter ") + (ok ? "1" : "2"));
        PrintCriteria("criteria");
        std::string kbs;
        for (const PatchFileRecord* r : patchdb::GetFilteredView()) kbs += (kbs.empty() ? "" : ",") + Utf8(r->KB->KBID);
        Print("view " + kbs);
        QApplication::quit();
    });
    return QApplication::exec();
}

void PrintSettings(const char* what, const std::wstring& ini) {
    const NetSettings s = LoadNetSettings(ini);
    const NuvNetOptions o = NetOptionsFromSettings(s);
    // This line must come before the next one. The tests look for the last "file" in the output,
    // and "net file transfers=" contains it too; printed second, it would be found in place of
    // "file type=".
    Print("net " + std::string(what) + " transfers=" + std::to_string(s.MaxTransfers) + " rate=" + std::to_string(s.MaxRateKB));
    Print(std::string(what) + " type=" + std::to_string(s.ProxyType) + " server=" + s.ServerIP + " port=" + s.Port +
          " user=" + s.Username + " password=" + s.Password + " auth=" + std::to_string(o.useAuth));
}

int RunSettings(const std::wstring& ini) {
    class Watched : public CSettingDlg {
    public:
        using CSettingDlg::CSettingDlg;
        std::wstring ini;
        skin::LRESULT OnBkNotify(skin::BkNotify& nm) override {
            const skin::LRESULT r = CSettingDlg::OnBkNotify(nm);
            if (nm.code == skin::BkNotifyClick && View()) {
                PrintState(("click " + std::to_string(nm.elementId)).c_str());
                // After OK or Apply the file is read again through LoadNetSettings, so "saved"
                // reports what the INI holds at that moment, not what the boxes show.
                if (nm.elementId == IdOk || nm.elementId == IdApply) PrintSettings("saved", ini);
            }
            return r;
        }

    protected:
        bool OnInitDialog() override {
            // The base call fills the controls, so the "init" line has to follow it.
            CSettingDlg::OnInitDialog();
            PrintState("init");
            return true;
        }

    private:
        void PrintState(const char* what) {
            skin::CBkDialogView* v = View();
            // The casts here and below are unchecked: the layout must keep a VComboBox under
            // IdProxyKind and line edits under the other ids.
            auto* combo = static_cast<VComboBox*>(v->RealWindow(IdProxyKind));
            std::string line = std::string(what) + " custom=" + std::to_string(v->GetItemCheck(IdCustom)) +
                               " auto=" + std::to_string(v->GetItemCheck(IdAutomatic)) + " kind=" +
                               combo->GetCurText().toStdString() + " kindEnabled=" + std::to_string(combo->isEnabled());
            for (int id : {IdServer, IdPort, IdUser, IdPassword}) {
                auto* edit = static_cast<QLineEdit*>(v->RealWindow(id));
                // displayText() gives what the user sees, so a password appears as masking
                // characters. An empty disabled box prints as "1904=(off)".
                line += " " + std::to_string(id) + "=" + edit->displayText().toStdString() +
                        (edit->isEnabled() ? "" : "(off)");
            }
            Print(line);
            // The download fields get a line of their own, which keeps the "click" line short
            // enough to be compared whole.
            std::string fields = "fields";
            for (int id : {IdMaxTransfers, IdMaxRate})
                fields += " " + std::to_string(id) + "=" + static_cast<QLineEdit*>(v->RealWindow(id))->text().toStdString();
            Print(fields);
        }
    };
    Watched dlg(ini);
    // Must be set before RunModal(), because OK and Apply read this path while the dialog is
    // running.
    dlg.ini = ini;
    const int result = dlg.RunModal();
    Print("settings " + std::to_string(result));
    PrintSettings("file", ini);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Skin and string table are loaded after the QApplication exists and before either dialog is
    // built.
    skin::ReloadSkin();
    skin::LoadStringTable();
    if (argc >= 2 && std::strcmp(argv[1], "filter") == 0) return RunFilter(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "settings") == 0) return RunSettings(platform::Utf8ToWide(argv[2]));
    std::fputs("usage: dialogs_demo filter [--scope N] [--os MASK] [--from D] [--to D] [--flags N] [--keyword K]\n"
               "       dialogs_demo settings INI\n",
               stderr);
    return 1;
}
