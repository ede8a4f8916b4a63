// The launcher next to a running main window: what it hands over, when it
// only brings the window to the front, and when it starts a further
// application instead.

#include "e2e_support.h"

#include <gtest/gtest.h>

namespace {

// One stand-in window serves every test; each test sets its state afresh.
class LauncherWithMainWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        log_ = new StandInLog;
        ScopedSetting noEvent(L"KV_STAND_IN_EVENT_DELAY_MS", L"never");
        stub_ = Start(ProgramFolder() + L"frame_stub.exe");
        WaitUntil([] { return (frame_ = FindWindowA("KorvaneFrame", nullptr)) != nullptr; });
        other_ = CreateWindowA("STATIC", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100,
                               nullptr, nullptr, nullptr, nullptr);
    }

    static void TearDownTestSuite() {
        CloseStandIns();
        WaitForExit(stub_);
        if (other_)
            DestroyWindow(other_);
        delete log_;
    }

    // Empties the log, sets the window's state and puts another window in
    // front of it.
    void OpenMainWindow(bool minimised) {
        ASSERT_NE(frame_, nullptr) << "the stand-in window did not appear";
        log_->Clear();
        ShowWindow(frame_, minimised ? SW_SHOWMINNOACTIVE : SW_RESTORE);
        SetForegroundWindow(other_);
        ASSERT_EQ(IsIconic(frame_) != 0, minimised);
        ASSERT_NE(GetForegroundWindow(), frame_);
    }

    // The restore is posted to the window, so it may follow the launch's end.
    static void ExpectActivated() {
        EXPECT_TRUE(WaitUntil([] { return !IsIconic(frame_); }, 3000));
        EXPECT_EQ(GetForegroundWindow(), frame_);
    }

    // Neither restored nor sent anything. (Whether it is in front is not
    // asked: the system may activate it when a started instance closes.)
    static void ExpectUntouched() {
        EXPECT_TRUE(IsIconic(frame_));
        EXPECT_TRUE(log_->Records().empty());
    }

    static PROCESS_INFORMATION stub_;
    static HWND frame_;
    static HWND other_;
    static StandInLog* log_;
};

PROCESS_INFORMATION LauncherWithMainWindow::stub_{};
HWND LauncherWithMainWindow::frame_ = nullptr;
HWND LauncherWithMainWindow::other_ = nullptr;
StandInLog* LauncherWithMainWindow::log_ = nullptr;

TEST_F(LauncherWithMainWindow, HeldGuardMakesTheLaunchWaitThenHandOver) {
    OpenMainWindow(true);
    GuardHolder guard;
    PROCESS_INFORMATION launcher = Start(LauncherCommandLine(BuiltLauncher(), L"file.wav"));
    Sleep(1000);
    EXPECT_EQ(WaitForSingleObject(launcher.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ExpectUntouched();
    guard.Release();
    EXPECT_EQ(WaitForExit(launcher), 0u);
    ExpectActivated();
    EXPECT_EQ(log_->Records(),
              (std::vector<std::string>{"dwData=0 cbData=9 bytes=66696c652e77617600"}));
}

TEST_F(LauncherWithMainWindow, EmptyCommandLineOnlyActivates) {
    OpenMainWindow(true);
    EXPECT_EQ(Launch(BuiltLauncher(), L""), 0u);
    ExpectActivated();
    EXPECT_TRUE(log_->Records().empty());
    EXPECT_FALSE(LaunchEventExists());
}

TEST_F(LauncherWithMainWindow, NoRecordMarkerOnlyActivates) {
    OpenMainWindow(true);
    EXPECT_EQ(Launch(BuiltLauncher(), L"_NR_"), 0u);
    ExpectActivated();
    EXPECT_TRUE(log_->Records().empty());
}

TEST_F(LauncherWithMainWindow, TextsThatAreNotExactMarkersAreHandedOver) {
    OpenMainWindow(false);
    EXPECT_EQ(Launch(BuiltLauncher(), L"_mi_"), 0u);
    EXPECT_EQ(Launch(BuiltLauncher(), L"x|_NR_"), 0u);
    ExpectActivated();
    EXPECT_EQ(log_->Records(), (std::vector<std::string>{
                                   "dwData=0 cbData=5 bytes=5f6d695f00",
                                   "dwData=0 cbData=7 bytes=787c5f4e525f00",
                               }));
}

TEST_F(LauncherWithMainWindow, SecondInstanceMarkerStartsTheApplicationAndLeavesTheWindowAlone) {
    OpenMainWindow(true);
    ScopedSetting shortLived(L"KV_STAND_IN_LIFETIME_MS", L"100");
    const std::wstring texts[] = {L"file.wav|_MI_", L"_MI_|_NR_", L"x| _MI_\t"};
    std::vector<std::string> expected;
    for (const std::wstring& text : texts) {
        EXPECT_EQ(Launch(BuiltLauncher(), text), 0u) << Utf8(text);
        expected.push_back(Utf8(LauncherCommandLine(BuiltLauncher(), text)));
    }
    ExpectUntouched();
    EXPECT_EQ(log_->StartCommands(), expected);
}

TEST_F(LauncherWithMainWindow, RecordsCarryTheTextAsReceivedAndItsTerminator) {
    OpenMainWindow(true);
    EXPECT_EQ(Launch(BuiltLauncher(), L"|||"), 0u);
    ExpectActivated();
    EXPECT_EQ(Launch(BuiltLauncher(), L"a b"), 0u);
    EXPECT_EQ(Launch(BuiltLauncher(), L"\"C:\\take 1.wav\""), 0u);
    // A first character beyond ASCII stays: 'Ä' is one byte in the ANSI
    // code page, so the record holds the 9 characters and the terminator.
    ASSERT_EQ(GetACP(), 1252u);
    EXPECT_EQ(Launch(BuiltLauncher(), L"\u00C4rger.wav"), 0u);
    EXPECT_EQ(log_->Records(), (std::vector<std::string>{
                                   "dwData=0 cbData=4 bytes=7c7c7c00",
                                   "dwData=0 cbData=4 bytes=61206200",
                                   "dwData=0 cbData=16 bytes=22433a5c74616b6520312e77617622"
                                   "00",
                                   "dwData=0 cbData=10 bytes=c4726765722e77617600",
                               }));
}

// Files of a test, made with their wide names and removed again.
class UserFiles {
public:
    explicit UserFiles(const std::wstring& folder) : folder_(folder) { MakeFolder(L""); }
    ~UserFiles() {
        for (auto made = made_.rbegin(); made != made_.rend(); ++made)
            if (!DeleteFileW(made->c_str()))
                RemoveDirectoryW(made->c_str());
    }
    void MakeFolder(const std::wstring& name) {
        ASSERT_TRUE(CreateDirectoryW((folder_ + name).c_str(), nullptr)) << Utf8(name);
        made_.push_back(folder_ + name);
    }
    // A file holding `text`; its path.
    std::wstring MakeFile(const std::wstring& name, const std::string& text) {
        const std::wstring path = folder_ + name;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE) << Utf8(name);
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
        made_.push_back(path);
        return path;
    }

private:
    std::wstring folder_;
    std::vector<std::wstring> made_;
};

std::string Ansi(const std::wstring& text) {
    std::string narrow(
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &narrow[0], static_cast<int>(narrow.size()),
                        nullptr, nullptr);
    narrow.pop_back();
    return narrow;
}

TEST_F(LauncherWithMainWindow, NamesOutsideTheCodePageArriveAsNarrowPathsOfTheSameFiles) {
    OpenMainWindow(false);
    ASSERT_EQ(GetACP(), 1252u);
    UserFiles files(SessionFolder() + L"names\\");
    files.MakeFolder(L"\u041F\u0430\u043F\u043A\u0430");
    const std::wstring kept = files.MakeFile(L"\u00C4rger.wav", "cp1252");
    const std::wstring paths[] = {
        files.MakeFile(L"\u65E5\u672C\u8A9E \u30C6\u30A4\u30AF.wav", "japanese"),
        files.MakeFile(L"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC.wav", "greek"),
        files.MakeFile(L"\u041F\u0430\u043F\u043A\u0430\\\u0437\u0430\u043F\u0438\u0441\u044C.wav",
                       "cyrillic"),
    };
    std::wstring arguments = L"\"" + kept + L"\"";
    for (const std::wstring& path : paths)
        arguments += L" \"" + path + L"\"";
    // A piece outside the code page that names no file goes as today.
    arguments += L" \u0416";
    EXPECT_EQ(Launch(BuiltLauncher(), arguments), 0u);

    const std::vector<std::string> records = log_->Records();
    ASSERT_EQ(records.size(), 1u);
    const std::string text = RecordText(records[0]);
    // The name the code page holds is kept byte for byte, the others are
    // short names: no character was lost but the last piece's.
    EXPECT_EQ(text.compare(0, Ansi(kept).size() + 3, "\"" + Ansi(kept) + "\" "), 0) << text;
    EXPECT_EQ(text.find('?'), text.size() - 1) << text;
    EXPECT_EQ(log_->LinesAfter("file "),
              (std::vector<std::string>{"text=cp1252", "text=japanese", "text=greek",
                                        "text=cyrillic", "none"}));
}

TEST_F(LauncherWithMainWindow, TextTheCodePageHoldsArrivesByteForByte) {
    OpenMainWindow(false);
    UserFiles files(SessionFolder() + L"kept\\");
    const std::wstring path = files.MakeFile(L"\u00C4rger.wav", "cp1252");
    const std::wstring text = L"\"" + path + L"\"  \u00C4rger.wav \"two  spaces.wav\" " +
                              L"\"quo\"\"te\" a\\\"b|x.wav | \u00E9t\u00E9\t|_NR_";
    EXPECT_EQ(Launch(BuiltLauncher(), text), 0u);
    const std::vector<std::string> records = log_->Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(RecordText(records[0]), Ansi(text));
}

} // namespace
