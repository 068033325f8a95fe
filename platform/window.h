#pragma once
// The window toolkit that the system's dialogs are written against, shaped like the class library
// of the original platform: an application object, modal dialogs built from resource layouts,
// controls reached by id, message boxes, a file-open dialog and the system menu. Backends
// implement it (headless, Qt, Win32); the system never sees which one runs.
//
// Threads: the toolkit has one user-interface thread, which runs every dialog's modal loop. Every
// window operation below may be called from any thread; called from another thread, it is carried
// out on the user-interface thread while the caller waits, so a message box opened by a worker
// holds the worker until the person answers it. The user-interface thread never waits for a worker.

#include <span>
#include <string>

#include "platform/resources.h"
#include "platform/types.h"

namespace platform {

struct WindowObject;
using HWND = WindowObject*;
struct IconObject;
using HICON = IconObject*;
using HCURSOR = HICON;
struct PaintContext;
using HDC = PaintContext*;

constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_ICONERASEBKGND = 0x0027;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;

constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;     // copies item wParam's text, NUL-terminated, into lParam
constexpr UINT CB_GETLBTEXTLEN = 0x0149;  // the length of item wParam's text
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr LRESULT CB_ERR = -1;

constexpr UINT PBM_SETPOS = 0x0402;
constexpr UINT PBM_DELTAPOS = 0x0403;
constexpr UINT PBM_SETRANGE32 = 0x0406;
constexpr UINT PBM_GETPOS = 0x0408;

constexpr UINT BN_CLICKED = 0;
constexpr UINT CBN_SELCHANGE = 1;  // the person picked another item of a combo box's list

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;

constexpr UINT MF_STRING = 0x0;
constexpr UINT MF_SEPARATOR = 0x800;

constexpr UINT SC_MOVE = 0xF010;
constexpr UINT SC_CLOSE = 0xF060;

constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;

constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
constexpr DWORD OFN_HIDEREADONLY = 0x4;

constexpr UINT ID_HELP = 57670;

inline WPARAM MAKEWPARAM(WORD low, WORD high) {
    return WPARAM(low) | (WPARAM(high) << 16);
}
inline WORD LOWORD(WPARAM value) {
    return WORD(value & 0xFFFF);
}
inline WORD HIWORD(WPARAM value) {
    return WORD((value >> 16) & 0xFFFF);
}

struct RECT {
    LONG left, top, right, bottom;
};

// Window operations (see the thread rule at the top).
LRESULT SendMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SetWindowTextA(HWND hWnd, LPCSTR text);
// Copies at most nMaxCount-1 bytes and a NUL; returns the bytes copied.
int GetWindowTextA(HWND hWnd, LPSTR text, int nMaxCount);
int GetWindowTextLengthA(HWND hWnd);
BOOL EnableWindow(HWND hWnd, BOOL enable);
BOOL IsWindowEnabled(HWND hWnd);
HWND GetDlgItem(HWND dialog, int id);
BOOL IsIconic(HWND hWnd);
BOOL GetClientRect(HWND hWnd, RECT* rect);
// A modal message box owned by owner; returns IDOK or IDCANCEL.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// Icon id of the registered resources; null when there is none.
HICON LoadIconA(UINT id);
int GetSystemMetrics(int index);
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);

class CWnd;

// Message maps: each class that handles messages lists them in a static table; a message that
// no table of the class chain handles gets the default handling.
class CCmdTarget;
struct MessageMapEntry {
    UINT message;  // WM_COMMAND, WM_SYSCOMMAND, WM_PAINT, WM_QUERYDRAGICON
    UINT code;     // notification code of WM_COMMAND
    UINT id;       // command or control id of WM_COMMAND
    LRESULT (*handler)(CCmdTarget& target, WPARAM wParam, LPARAM lParam);
};
struct MessageMap {
    const MessageMap* base;
    std::span<const MessageMapEntry> entries;
};

class CCmdTarget {
  public:
    virtual ~CCmdTarget() = default;
    // Finds the handler of a message in the class chain's maps; false when none handles it.
    bool DispatchMapped(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  protected:
    static const MessageMap* GetThisMessageMap();
    virtual const MessageMap* GetMessageMap() const;
};

class CMenu {
  public:
    HWND m_hOwner = nullptr;
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr);
};

class CWnd : public CCmdTarget {
  public:
    HWND m_hWnd = nullptr;

    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    // Unbinds the window from this object, so that no message reaches it afterwards.
    ~CWnd() override;

    HWND GetSafeHwnd() const { return m_hWnd; }
    void SetWindowText(LPCSTR text);
    int GetWindowText(LPSTR text, int nMaxCount) const;
    std::string GetWindowText() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = MB_OK);
    // The window's system menu; null when it has none (controls).
    CMenu* GetSystemMenu(BOOL bRevert);
    HICON SetIcon(HICON icon, BOOL bBigIcon);
    BOOL IsIconic() const;
    void GetClientRect(RECT* rect) const;
    CWnd* GetDlgItem(int id) const;

    // Delivers a message to this window: its message map first, then the default handling.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  protected:
    static const MessageMap* GetThisMessageMap();
    const MessageMap* GetMessageMap() const override;
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void OnSysCommand(UINT nID, LPARAM lParam);
    virtual void OnCommandDefault(UINT id);

  private:
    CMenu m_systemMenu;
};

class CButton : public CWnd {};
class CStatic : public CWnd {};
class CEdit : public CWnd {};
class CComboBox : public CWnd {};
class CProgressCtrl : public CWnd {};

class CDialog;
class CDataExchange {
  public:
    CDialog* m_pDlgWnd;
};
// Attaches the control with the given id of the dialog to a member.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

class CDialog : public CWnd {
  public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;
    // Builds the window from layout nIDTemplate, runs OnInitDialog and the modal loop until
    // EndDialog; returns the result given to EndDialog (-1 when the layout is missing).
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);
    UINT TemplateId() const { return m_nIDTemplate; }

    virtual BOOL OnInitDialog();  // runs DoDataExchange
    virtual void OnOK();          // EndDialog(IDOK)
    virtual void OnCancel();      // EndDialog(IDCANCEL)

  protected:
    static const MessageMap* GetThisMessageMap();
    const MessageMap* GetMessageMap() const override;
    virtual void DoDataExchange(CDataExchange* pDX);
    void OnCommandDefault(UINT id) override;

  private:
    UINT m_nIDTemplate;
};

// Painting of a window, for OnPaint.
class CPaintDC {
  public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC();
    HDC GetSafeHdc() const { return m_hDC; }
    BOOL DrawIcon(int x, int y, HICON icon) { return platform::DrawIcon(m_hDC, x, y, icon); }

  private:
    HDC m_hDC;
};

class CRect : public RECT {
  public:
    CRect() : RECT{0, 0, 0, 0} {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

class CFileDialog {
  public:
    CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                CWnd* pParentWnd = nullptr);
    // Shows the dialog; IDOK when the person chose a file, IDCANCEL otherwise.
    INT_PTR DoModal();
    // The chosen file's full path.
    std::string GetPathName() const { return m_pathName; }

    bool m_bOpenFileDialog;
    std::string m_defaultExtension;
    std::string m_initialFileName;
    DWORD m_flags;
    std::string m_filter;  // "description|pattern|" pairs

  private:
    CWnd* m_pParentWnd;
    std::string m_pathName;
};

class CWinApp : public CCmdTarget {
  public:
    // The one application object registers itself when it is constructed.
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;
    virtual BOOL InitInstance();
    BOOL Enable3dControlsStatic();
    void OnHelp();

    CWnd* m_pMainWnd = nullptr;

  protected:
    static const MessageMap* GetThisMessageMap();
    const MessageMap* GetMessageMap() const override;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

// Runs the registered application object on the user-interface thread (InitInstance); returns
// the program's exit code.
int RunApplication();

}  // namespace platform

// Message-map declarations in the class library's manner.
#define VELM_DECLARE_MESSAGE_MAP()                            \
  protected:                                                  \
    static const ::platform::MessageMap* GetThisMessageMap(); \
    const ::platform::MessageMap* GetMessageMap() const override;

#define VELM_BEGIN_MESSAGE_MAP(Class, Base)                      \
    const ::platform::MessageMap* Class::GetMessageMap() const { \
        return GetThisMessageMap();                              \
    }                                                            \
    const ::platform::MessageMap* Class::GetThisMessageMap() {   \
        using ThisClass = Class;                                 \
        static const ::platform::MessageMapEntry entries[] = {
#define VELM_END_MESSAGE_MAP(Base)                                               \
    }                                                                            \
    ;                                                                            \
    static const ::platform::MessageMap map{Base::GetThisMessageMap(), entries}; \
    return &map;                                                                 \
    }

// A WM_COMMAND notification (code) from the control with the given id.
#define VELM_ON_NOTIFICATION(notification, id, Method)                        \
    {::platform::WM_COMMAND, notification, static_cast<::platform::UINT>(id), \
     [](::platform::CCmdTarget& target, ::platform::WPARAM,                   \
        ::platform::LPARAM) -> ::platform::LRESULT {                          \
         static_cast<ThisClass&>(target).Method();                            \
         return 0;                                                            \
     }},

#define VELM_ON_BN_CLICKED(id, Method) VELM_ON_NOTIFICATION(::platform::BN_CLICKED, id, Method)
#define VELM_ON_CBN_SELCHANGE(id, Method) \
    VELM_ON_NOTIFICATION(::platform::CBN_SELCHANGE, id, Method)

#define VELM_ON_COMMAND(id, Method) VELM_ON_BN_CLICKED(id, Method)

#define VELM_ON_WM_SYSCOMMAND()                                                              \
    {::platform::WM_SYSCOMMAND, 0, 0,                                                        \
     [](::platform::CCmdTarget& target, ::platform::WPARAM wParam,                           \
        ::platform::LPARAM lParam) -> ::platform::LRESULT {                                  \
         static_cast<ThisClass&>(target).OnSysCommand(static_cast<::platform::UINT>(wParam), \
                                                      lParam);                               \
         return 0;                                                                           \
     }},

#define VELM_ON_WM_PAINT()                                  \
    {::platform::WM_PAINT, 0, 0,                            \
     [](::platform::CCmdTarget& target, ::platform::WPARAM, \
        ::platform::LPARAM) -> ::platform::LRESULT {        \
         static_cast<ThisClass&>(target).OnPaint();         \
         return 0;                                          \
     }},

#define VELM_ON_WM_QUERYDRAGICON()                               \
    {::platform::WM_QUERYDRAGICON, 0, 0,                         \
     [](::platform::CCmdTarget& target, ::platform::WPARAM,      \
        ::platform::LPARAM) -> ::platform::LRESULT {             \
         return reinterpret_cast<::platform::LRESULT>(           \
             static_cast<ThisClass&>(target).OnQueryDragIcon()); \
     }},
