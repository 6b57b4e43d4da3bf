#include "app/ToolBand.h"
#include <commctrl.h>
#include <iterator>
#include "app/EditorTools.h"
#include "foundation/Check.h"
#include "foundation/GenericArray.h"
#include "imaging/ImageListGenerator.h"
#include "resources/resource.h"

namespace {

HINSTANCE Module()
{
    return GetModuleHandleW(nullptr);
}

// The buttons in the edit menu's order: the tool, its image in the strip and its tip.
const struct {
    int tool;
    int image;
    UINT tip;
} toolButtons[] = {
    {EditorTools::Select, 0, IDS_TIP_SELECT},         {EditorTools::RectangleTool, 1, IDS_TIP_RECTANGLE},
    {EditorTools::EllipseTool, 2, IDS_TIP_ELLIPSE},   {EditorTools::LineTool, 3, IDS_TIP_LINE},
    {EditorTools::ArrowTool, 4, IDS_TIP_ARROW},       {EditorTools::PenTool, 5, IDS_TIP_PEN},
    {EditorTools::MarkerTool, 6, IDS_TIP_MARKER},     {EditorTools::TextTool, 7, IDS_TIP_TEXT},
    {EditorTools::StepTool, 8, IDS_TIP_STEP},
    {EditorTools::BlackoutTool, 9, IDS_TIP_BLACKOUT}, {EditorTools::MosaicTool, 10, IDS_TIP_MOSAIC},
    {EditorTools::CropTool, 11, IDS_TIP_CROP},
};

// For each image size of the toolbar, the strip drawn at three quarters of it.
const struct {
    int toolbarPixels;
    int pixels;
    UINT strip;
} stripSizes[] = {{32, 24, IDB_TOOLS}, {48, 36, IDB_TOOLS_36}, {64, 48, IDB_TOOLS_48}};

const int stripImages = 12;

int Command(int tool)
{
    return ID_TOOL_SELECT + tool;
}

}  // namespace

ToolBand::~ToolBand()
{
    if (tips != nullptr && IsWindow(tips)) {
        DestroyWindow(tips);
    }
}

void ToolBand::Create(HWND owner, Rebar& bar, int toolbarPixels, int tool)
{
    rebar = &bar;
    // The rebar places and sizes it: a toolbar that aligns itself would move to the rebar's top.
    toolbar.CreateToolbar(owner, ToolBandId, nullptr, 0, nullptr, 0,
                          WS_CHILD | WS_VISIBLE | CCS_NODIVIDER | CCS_NOPARENTALIGN | CCS_NORESIZE);

    REBARBANDINFOW band = {};
    band.cbSize = 100;  // the band structure of common controls 6
    band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_ID | RBBIM_STYLE;
    // A row of its own under the toolbar, where it has the window's whole width.
    band.fStyle = RBBS_BREAK | RBBS_NOGRIPPER;
    band.hwndChild = toolbar.GetHandle();
    band.cyMinChild = 0;
    band.cx = static_cast<UINT>(bar.GetClientRect().right);
    band.wID = ToolBandId;
    CheckWin32(bar.InsertBand(band));
    // Behind the toolbar among the rebar's children: whatever looks for the rebar's first
    // toolbar still finds the toolbar.
    SetWindowPos(toolbar.GetHandle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    SetImageSize(toolbarPixels);
    TBBUTTON added[std::size(toolButtons)] = {};
    for (size_t i = 0; i < std::size(toolButtons); ++i) {
        added[i].iBitmap = toolButtons[i].image;
        added[i].idCommand = Command(toolButtons[i].tool);
        added[i].fsState = static_cast<BYTE>(TBSTATE_ENABLED | (toolButtons[i].tool == tool ? TBSTATE_CHECKED : 0));
        added[i].fsStyle = BTNS_CHECKGROUP;
    }
    CheckWin32(toolbar.AddButtons(added, static_cast<int>(std::size(added))));

    tips = CheckWin32(CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                                      CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, Module(), nullptr));
    for (size_t i = 0; i < std::size(toolButtons); ++i) {
        TOOLINFOW info = {};
        info.cbSize = sizeof info;
        info.uFlags = TTF_SUBCLASS;
        info.hwnd = toolbar.GetHandle();
        info.uId = static_cast<UINT_PTR>(Command(toolButtons[i].tool));
        info.rect = toolbar.GetItemRect(static_cast<int>(i));
        info.hinst = Module();
        info.lpszText = MAKEINTRESOURCEW(toolButtons[i].tip);
        SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    }
    toolbar.SetToolTips(tips);
    Fit();
}

void ToolBand::SetImageSize(int toolbarPixels)
{
    UINT strip = stripSizes[0].strip;
    int pixels = stripSizes[0].pixels;
    for (const auto& size : stripSizes) {
        if (size.toolbarPixels == toolbarPixels) {
            strip = size.strip;
            pixels = size.pixels;
        }
    }
    ImageList normal;
    ImageList disabled;
    ImageListGenerator generator(pixels);
    IntArray frames;
    for (int i = 0; i < stripImages; ++i) {
        frames.add(i);
    }
    generator.AddBitmapStrip(Module(), strip, frames);
    generator.Generate(normal, disabled);
    toolbar.SetImageList(normal.Get());
    toolbar.SetDisabledImageList(disabled.Get());
    // The lists the toolbar had go now.
    images.Swap(normal);
    disabledImages.Swap(disabled);
    imageSize = pixels;
    if (toolbar.GetButtonCount() > 0) {
        Fit();
    }
}

void ToolBand::Fit()
{
    // The images and the padding make the buttons' size: a toolbar lets its buttons grow with
    // larger images but never shrink again by itself.
    const LRESULT padding = SendMessageW(toolbar.GetHandle(), TB_GETPADDING, 0, 0);
    SendMessageW(toolbar.GetHandle(), TB_SETBUTTONSIZE, 0,
                 MAKELPARAM(imageSize + LOWORD(padding), imageSize + HIWORD(padding)));
    toolbar.Send(TB_AUTOSIZE, 0, 0);
    const int index = static_cast<int>(SendMessageW(rebar->GetHandle(), RB_IDTOINDEX, ToolBandId, 0));
    if (index >= 0) {
        REBARBANDINFOW band = {};
        band.cbSize = 100;
        band.fMask = RBBIM_CHILDSIZE;
        band.cyMinChild = static_cast<UINT>(HIWORD(SendMessageW(toolbar.GetHandle(), TB_GETBUTTONSIZE, 0, 0)));
        rebar->SetBandInfo(band, index);
    }
    for (size_t i = 0; tips != nullptr && i < std::size(toolButtons); ++i) {
        TOOLINFOW info = {};
        info.cbSize = sizeof info;
        info.hwnd = toolbar.GetHandle();
        info.uId = static_cast<UINT_PTR>(Command(toolButtons[i].tool));
        info.rect = toolbar.GetItemRect(static_cast<int>(i));
        SendMessageW(tips, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
    }
}

void ToolBand::ShowTool(int tool)
{
    for (const auto& button : toolButtons) {
        toolbar.CheckButton(Command(button.tool), button.tool == tool);
    }
}

void ToolBand::Destroy()
{
    if (tips != nullptr) {
        DestroyWindow(tips);
        tips = nullptr;
    }
    if (IsWindow(toolbar.GetHandle())) {
        toolbar.SetImageList(nullptr);
        toolbar.SetDisabledImageList(nullptr);
    }
}
