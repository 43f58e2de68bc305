// Every text the update client shows, as the GBK byte strings the program
// works with (the host library and the wire get the same bytes). Each is
// converted to UTF-8 only where it reaches Qt. The comment above each one
// is the text itself.
#pragma once

#include <string>

namespace app::texts {

// Window
// "砚溪软件更新" - the updater's window caption
inline constexpr char kFormCaption[] = "\321\342\317\252\310\355\274\376\270\374\320\302";
// "宋体" - the window's font
inline constexpr char kFontName[] = "\313\316\314\345";
// "砚溪" - the main program's window title, looked for when closing
inline constexpr char kMainWindowTitle[] = "\321\342\317\252";
// "update" - the application's title (the program's name), the caption of the
// missing-archive message
inline constexpr char kApplicationTitle[] = "update";

// Status line
// "当前状态：" - at start
inline constexpr char kStatusInitial[] = "\265\261\307\260\327\264\314\254\243\272";
// "正在连接服务器，获取更新信息..." - the connection to the update-information server begins
inline constexpr char kStatusConnecting[] = "\325\375\324\332\301\254\275\323\267\376\316\361\306\367\243\254\273\361\310\241\270\374\320\302\320\305\317\242...";
// "正在获取更新信息..." - connected; the request is sent
inline constexpr char kStatusRequesting[] = "\325\375\324\332\273\361\310\241\270\374\320\302\320\305\317\242...";
// "成功获取版本信息!" - the reply has arrived
inline constexpr char kStatusReplyReceived[] = "\263\311\271\246\273\361\310\241\260\346\261\276\320\305\317\242!";
// "获取版本信息失败！" - socket error; the file server cannot be reached or refuses the login
inline constexpr char kStatusInfoFailed[] = "\273\361\310\241\260\346\261\276\320\305\317\242\312\247\260\334\243\241";
// "尝试连接到文件服务器..." - connecting to the file server
inline constexpr char kStatusConnectingFileServer[] = "\263\242\312\324\301\254\275\323\265\275\316\304\274\376\267\376\316\361\306\367...";
// "正在下载更新(" - before each upload and download: this, number, "/", total, then the rest
inline constexpr char kStatusTransferBefore[] = "\325\375\324\332\317\302\324\330\270\374\320\302(";
// ")，为确保更新成功，期间请不要运行砚溪软件..."
inline constexpr char kStatusTransferAfter[] = ")\243\254\316\252\310\267\261\243\270\374\320\302\263\311\271\246\243\254\306\332\274\344\307\353\262\273\322\252\324\313\320\320\321\342\317\252\310\355\274\376...";
// "正在安装软件..." - installation begins
inline constexpr char kStatusInstalling[] = "\325\375\324\332\260\262\327\260\310\355\274\376...";
// "更新完成！" - afterUpdate succeeded
inline constexpr char kStatusUpdated[] = "\270\374\320\302\315\352\263\311\243\241";
// "更新失败！" - afterUpdate failed
inline constexpr char kStatusUpdateFailed[] = "\270\374\320\302\312\247\260\334\243\241";

// Message boxes: texts
// "获取本地信息失败" - the host library gave a mode above 3
inline constexpr char kMsgNoLocalInfo[] = "\273\361\310\241\261\276\265\330\320\305\317\242\312\247\260\334";
// "获取更新信息失败，请更换时间段再试！" - socket error
inline constexpr char kMsgInfoFailed[] = "\273\361\310\241\270\374\320\302\320\305\317\242\312\247\260\334\243\254\307\353\270\374\273\273\312\261\274\344\266\316\324\331\312\324\243\241";
// "您当前安装的已经是最新版本，无需更新！" - the reply names no archive
inline constexpr char kMsgUpToDate[] = "\304\372\265\261\307\260\260\262\327\260\265\304\322\321\276\255\312\307\327\356\320\302\260\346\261\276\243\254\316\336\320\350\270\374\320\302\243\241";
// "连接文件服务器出错,请稍后再试！" - the file server cannot be reached or refuses the login
inline constexpr char kMsgFileServerFailed[] = "\301\254\275\323\316\304\274\376\267\376\316\361\306\367\263\366\264\355,\307\353\311\324\272\363\324\331\312\324\243\241";
// "线程创建失败！" - the worker thread cannot be created
inline constexpr char kMsgThreadFailed[] = "\317\337\263\314\264\264\275\250\312\247\260\334\243\241";
// "文件服务器数据不全,请更换时间段再试！" - an archive is missing on the file server
inline constexpr char kMsgFileServerIncomplete[] = "\316\304\274\376\267\376\316\361\306\367\312\375\276\335\262\273\310\253,\307\353\270\374\273\273\312\261\274\344\266\316\324\331\312\324\243\241";
// "更新尚未完成，你确定退出吗？" - close requested while the worker runs
inline constexpr char kMsgConfirmQuit[] = "\270\374\320\302\311\320\316\264\315\352\263\311\243\254\304\343\310\267\266\250\315\313\263\366\302\360\243\277";
// "更新下载完成，是否立即退出重启程序安装更新？" - the main program runs and must not
inline constexpr char kMsgQuitToInstall[] = "\270\374\320\302\317\302\324\330\315\352\263\311\243\254\312\307\267\361\301\242\274\264\315\313\263\366\326\330\306\364\263\314\320\362\260\262\327\260\270\374\320\302\243\277";
// "备份失败:导出数据失败！" - imp_or_exp failed
inline constexpr char kMsgBackupFailed[] = "\261\270\267\335\312\247\260\334:\265\274\263\366\312\375\276\335\312\247\260\334\243\241";
// "您已经成功更新到最新版本！" - afterUpdate succeeded
inline constexpr char kMsgUpdated[] = "\304\372\322\321\276\255\263\311\271\246\270\374\320\302\265\275\327\356\320\302\260\346\261\276\243\241";

// "更新程序正在运行，请稍后再试！" - another run of the updater holds the installation
inline constexpr char kMsgAlreadyRunning[] = "\270\374\320\302\263\314\320\362\325\375\324\332\324\313\320\320\243\254\307\353\311\324\272\363\324\331\312\324\243\241";

// "更新失败，请稍后再试！" - an archive could not be installed, or afterUpdate failed
inline constexpr char kMsgUpdateFailed[] = "\270\374\320\302\312\247\260\334\243\254\307\353\311\324\272\363\324\331\312\324\243\241";

// Message boxes: captions
// "更新失败"
inline constexpr char kCaptionUpdateFailed[] = "\270\374\320\302\312\247\260\334";
// "暂无更新"
inline constexpr char kCaptionNoUpdate[] = "\324\335\316\336\270\374\320\302";
// "下载失败"
inline constexpr char kCaptionDownloadFailed[] = "\317\302\324\330\312\247\260\334";
// "退出更新"
inline constexpr char kCaptionQuitUpdate[] = "\315\313\263\366\270\374\320\302";
// "程序退出"
inline constexpr char kCaptionProgramExit[] = "\263\314\320\362\315\313\263\366";
// "更新成功！"
inline constexpr char kCaptionUpdated[] = "\270\374\320\302\263\311\271\246\243\241";

// The status line before each upload and download: "正在下载更新(" number "/"
// total ")，为确保更新成功，期间请不要运行砚溪软件..." with decimal numbers.
std::string TransferStatus(int number, int total);

}  // namespace app::texts
