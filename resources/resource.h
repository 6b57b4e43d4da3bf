#pragma once
// Resource ids of quorvane.exe, shared by the resource script and the code.

// Program icon (all sizes) and the toolbar strip of six 32 x 32 images.
#define IDI_PROGRAM             101
#define IDB_TOOLBAR             201
#define IDB_TOOLBAR_48          202     // the same strip drawn for 144 DPI
#define IDB_TOOLBAR_64          203     // and for 192 DPI
// The edit tools' strip of twelve images, in the band's order (select ... crop), at 24 pixels
// and drawn again for 144 and 192 DPI.
#define IDB_TOOLS               204
#define IDB_TOOLS_36            205
#define IDB_TOOLS_48            206

// Reserved for two 32 x 32 toolbar icons (save, print) used where the system icon library
// cannot be loaded. 102-199 stay free for further icons.
#define IDI_TOOLBAR_SAVE        111
#define IDI_TOOLBAR_PRINT       112

#define IDR_MAINMENU            1000
#define IDR_ACCELERATORS        2000

// About dialog and its two text controls.
#define IDD_VERSION             10001
#define IDC_VERSION_NAME        11001
#define IDC_VERSION_LEGAL       11002

// Commands. Each menu command's status-bar help text is the string with the same id.
#define ID_FILE_SAVEAS          1001
#define ID_FILE_QUICKSAVE       1002
#define ID_FILE_PRINT           1003
#define ID_FILE_EXIT            1004
#define ID_IMAGE_CLEAR          1101
#define ID_CAPTURE_REGION       1111
#define ID_CAPTURE_TOPWINDOW    1112
#define ID_CAPTURE_WINDOW       1113
#define ID_CAPTURE_ELEMENT      1114
#define ID_CAPTURE_SCREEN       1115
#define ID_DELAY_0              1121    // 1121 + seconds, up to 1126
#define ID_DELAY_5              1126
#define ID_SIZE_FIRST           1131    // 1131 + zoom index, up to 1145
#define ID_SIZE_LAST            1145
#define ID_EFFECT_FLIPH         1151
#define ID_EFFECT_FLIPV         1152
#define ID_EFFECT_ROTATERIGHT   1153
#define ID_EFFECT_ROTATELEFT    1154
#define ID_EFFECT_TRIM          1155
#define ID_EFFECT_SHARPEN       1156
#define ID_EFFECT_SOFTEN        1157
#define ID_EFFECT_GRAYSCALE     1158
#define ID_EFFECT_EQUALIZE      1159
#define ID_IMAGE_COPY           1161
#define ID_IMAGE_PASTE          1162
#define ID_VIEW_TOOLBAR         1201
#define ID_VIEW_STATUSBAR       1202
#define ID_VIEW_POINTER         1203
#define ID_UNIT_PIXELS          1204
#define ID_UNIT_96DPI           1205
#define ID_UNIT_72DPI           1206
#define ID_UNIT_MILLIMETRES     1207
#define ID_VIEW_HIDE            1208
#define ID_HELP_ABOUT           1301
// The edit menu: undo and redo, the tools (ID_TOOL_SELECT + the tool's number), the colours,
// widths and text sizes (each + the choice's index), and the deletion of the selected shape.
#define ID_EDIT_UNDO            1401
#define ID_EDIT_REDO            1402
#define ID_EDIT_DELETE          1403
#define ID_TOOL_SELECT          1410
#define ID_TOOL_RECTANGLE       1411
#define ID_TOOL_ELLIPSE         1412
#define ID_TOOL_LINE            1413
#define ID_TOOL_ARROW           1414
#define ID_TOOL_PEN             1415
#define ID_TOOL_MARKER          1416
#define ID_TOOL_STEP            1417
#define ID_TOOL_BLACKOUT        1418
#define ID_TOOL_MOSAIC          1419
#define ID_TOOL_CROP            1420
#define ID_TOOL_TEXT            1421    // shown after the marker
#define ID_TOOL_LAST            1421
#define ID_COLOR_FIRST          1430    // 1430 + index of the colour, up to 1437
#define ID_COLOR_LAST           1437
#define ID_WIDTH_FIRST          1440    // 2, 4 and 8 image pixels
#define ID_WIDTH_LAST           1442
#define ID_TEXTSIZE_FIRST       1445    // 16, 24 and 36 image pixels
#define ID_TEXTSIZE_LAST        1447

// Tray menu texts.
#define IDS_TRAY_SHOW           2001
#define IDS_TRAY_REGION         2002
#define IDS_TRAY_TOPWINDOW      2003
#define IDS_TRAY_WINDOW         2004
#define IDS_TRAY_ELEMENT        2005
#define IDS_TRAY_SCREEN         2006
#define IDS_TRAY_EXIT           2007

// Toolbar tool tips.
#define IDS_TIP_SAVEAS          2011
#define IDS_TIP_PRINT           2012
#define IDS_TIP_REGION          2013
#define IDS_TIP_TOPWINDOW       2014
#define IDS_TIP_WINDOW          2015
#define IDS_TIP_ELEMENT         2016
#define IDS_TIP_SCREEN          2017
#define IDS_TIP_HIDE            2018
// The edit tools' band, one tip per tool.
#define IDS_TIP_SELECT          2020
#define IDS_TIP_RECTANGLE       2021
#define IDS_TIP_ELLIPSE         2022
#define IDS_TIP_LINE            2023
#define IDS_TIP_ARROW           2024
#define IDS_TIP_PEN             2025
#define IDS_TIP_MARKER          2026
#define IDS_TIP_TEXT            2027
#define IDS_TIP_STEP            2028
#define IDS_TIP_BLACKOUT        2029
#define IDS_TIP_MOSAIC          2030
#define IDS_TIP_CROP            2031

#define IDS_SAVE_FILTER         2101    // "|"-separated pairs of description and pattern
#define IDS_QUICKSAVE_BASE      2102    // base name of quick-save files
#define IDS_OVERLAY_FONT        2103    // font family of the overlay's size label
#define IDS_CLIPBOARD_BUSY      2104    // warning when another program keeps the clipboard open
#define IDS_IMAGE_FORMAT        2105    // warning when no codec knows an image's format
#define IDS_IMAGE_DAMAGED       2106    // warning when an image's data is damaged or cut off
#define IDS_ZOOMED_TOO_LARGE    2108    // warning when a save or copy at the zoom would be over the size limit
#define IDS_OPERATION_FAILED    2120    // warning for the codecs' unspecified failure
#define IDS_INVALID_VALUES      2121    // warning when sizes or values do not fit together
#define IDS_OUT_OF_MEMORY       2122    // warning when an image is too large or memory runs out
#define IDS_FILE_NOT_FOUND      2123    // warning when a file or folder is missing
#define IDS_ACCESS_DENIED       2124    // warning when a file cannot be read or written
#define IDS_DISK_FULL           2125    // warning when the disk is full
#define IDS_PRINTER_UNAVAILABLE 2126    // warning when the printer is missing
#define IDS_UNKNOWN_FAILURE     2127    // first line of the warning for any other code
#define IDS_STATUS_SCREEN_NO_WINDOW 2140 // status text: no window in front, the whole screen taken
#define IDS_IMAGE_UNREADABLE    2150    // warning when the decode worker crashed or ran out of time

// One-line messages of the window-less run; %1 is the option or the file named.
#define IDS_CMDLINE_UNKNOWN         2401
#define IDS_CMDLINE_NO_FILE         2402
#define IDS_CMDLINE_NOTHING         2403
#define IDS_CMDLINE_CAPTURE_FAILED  2404
#define IDS_CMDLINE_SAVE_FAILED     2405
#define IDS_CMDLINE_PRINT_FAILED    2406
#define IDS_CMDLINE_COPY_FAILED     2407
#define IDS_CMDLINE_NO_PRINTER      2408
// One-line messages of "/i KIND"; %1 is the argument named.
#define IDS_REMOTE_NO_KIND          2420
#define IDS_REMOTE_UNKNOWN_KIND     2421
#define IDS_REMOTE_EXTRA_ARGUMENT   2422
#define IDS_REMOTE_NOT_TAKEN        2423
#define IDS_QUICKSAVE_AS_PNG        2410    // status when quick save fell back to PNG; %1 is the file
