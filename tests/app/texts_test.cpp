// Every text of the update client, converted to UTF-8, against the text
// the user must see.
#include <QtTest>
#include <string>

#include "app/update/texts.h"
#include "platform/encoding.h"

// Q_DECLARE_METATYPE(std::string) is what lets QTest::addColumn<std::string> and QFETCH carry
// std::string values; without it neither compiles.
Q_DECLARE_METATYPE(std::string)

using namespace app;

// QtTest pairs Converted_data with Converted by name, so Converted runs once for each row that
// Converted_data adds.
class TextsTest : public QObject {
  Q_OBJECT

 private slots:
  // Column "gbk" holds a constant's bytes as the update client stores them. Column "utf8" holds
  // the literal the user must see, and this source must be saved as UTF-8 for that comparison to
  // hold.
  void Converted_data() {
    QTest::addColumn<std::string>("gbk");
    QTest::addColumn<std::string>("utf8");
    QTest::newRow("kFormCaption") << std::string(texts::kFormCaption) << std::string("砚溪软件更新");
    QTest::newRow("kFontName") << std::string(texts::kFontName) << std::string("宋体");
    QTest::newRow("kMainWindowTitle") << std::string(texts::kMainWindowTitle) << std::string("砚溪");
    // kApplicationTitle is plain ASCII, so this row checks that the conversion leaves ASCII bytes
    // unchanged.
    QTest::newRow("kApplicationTitle") << std::string(texts::kApplicationTitle) << std::string("update");
    QTest::newRow("kStatusInitial") << std::string(texts::kStatusInitial) << std::string("当前状态：");
    QTest::newRow("kStatusConnecting") << std::string(texts::kStatusConnecting) << std::string("正在连接服务器，获取更新信息...");
    QTest::newRow("kStatusRequesting") << std::string(texts::kStatusRequesting) << std::string("正在获取更新信息...");
    // This text ends with an ASCII "!" while the next row ends with a full-width one; the byte
    // comparison keeps that difference.
    QTest::newRow("kStatusReplyReceived") << std::string(texts::kStatusReplyReceived) << std::string("成功获取版本信息!");
    QTest::newRow("kStatusInfoFailed") << std::string(texts::kStatusInfoFailed) << std::string("获取版本信息失败！");
    QTest::newRow("kStatusConnectingFileServer") << std::string(texts::kStatusConnectingFileServer) << std::string("尝试连接到文件服务器...");
    // kStatusTransferBefore and kStatusTransferAfter are the two halves around the progress
    // counts, and the TransferStatus row checks how they are joined.
    QTest::newRow("kStatusTransferBefore") << std::string(texts::kStatusTransferBefore) << std::string("正在下载更新(");
    QTest::newRow("kStatusTransferAfter") << std::string(texts::kStatusTransferAfter) << std::string(")，为确保更新成功，期间请不要运行砚溪软件...");
    QTest::newRow("kStatusInstalling") << std::string(texts::kStatusInstalling) << std::string("正在安装软件...");
    QTest::newRow("kStatusUpdated") << std::string(texts::kStatusUpdated) << std::string("更新完成！");
    QTest::newRow("kStatusUpdateFailed") << std::string(texts::kStatusUpdateFailed) << std::string("更新失败！");
    QTest::newRow("kMsgNoLocalInfo") << std::string(texts::kMsgNoLocalInfo) << std::string("获取本地信息失败");
    QTest::newRow("kMsgInfoFailed") << std::string(texts::kMsgInfoFailed) << std::string("获取更新信息失败，请更换时间段再试！");
    QTest::newRow("kMsgUpToDate") << std::string(texts::kMsgUpToDate) << std::string("您当前安装的已经是最新版本，无需更新！");
    QTest::newRow("kMsgFileServerFailed") << std::string(texts::kMsgFileServerFailed) << std::string("连接文件服务器出错,请稍后再试！");
    QTest::newRow("kMsgThreadFailed") << std::string(texts::kMsgThreadFailed) << std::string("线程创建失败！");
    QTest::newRow("kMsgFileServerIncomplete") << std::string(texts::kMsgFileServerIncomplete) << std::string("文件服务器数据不全,请更换时间段再试！");
    QTest::newRow("kMsgConfirmQuit") << std::string(texts::kMsgConfirmQuit) << std::string("更新尚未完成，你确定退出吗？");
    QTest::newRow("kMsgQuitToInstall") << std::string(texts::kMsgQuitToInstall) << std::string("更新下载完成，是否立即退出重启程序安装更新？");
    QTest::newRow("kMsgBackupFailed") << std::string(texts::kMsgBackupFailed) << std::string("备份失败:导出数据失败！");
    QTest::newRow("kMsgUpdated") << std::string(texts::kMsgUpdated) << std::string("您已经成功更新到最新版本！");
    QTest::newRow("kMsgAlreadyRunning") << std::string(texts::kMsgAlreadyRunning) << std::string("更新程序正在运行，请稍后再试！");
    QTest::newRow("kMsgUpdateFailed") << std::string(texts::kMsgUpdateFailed) << std::string("更新失败，请稍后再试！");
    QTest::newRow("kCaptionUpdateFailed") << std::string(texts::kCaptionUpdateFailed) << std::string("更新失败");
    QTest::newRow("kCaptionNoUpdate") << std::string(texts::kCaptionNoUpdate) << std::string("暂无更新");
    QTest::newRow("kCaptionDownloadFailed") << std::string(texts::kCaptionDownloadFailed) << std::string("下载失败");
    QTest::newRow("kCaptionQuitUpdate") << std::string(texts::kCaptionQuitUpdate) << std::string("退出更新");
    QTest::newRow("kCaptionProgramExit") << std::string(texts::kCaptionProgramExit) << std::string("程序退出");
    QTest::newRow("kCaptionUpdated") << std::string(texts::kCaptionUpdated) << std::string("更新成功！");
    // TransferStatus(2, 5) must give kStatusTransferBefore, then "2/5", then kStatusTransferAfter.
    // A change to either half therefore breaks this row as well as its own.
    QTest::newRow("TransferStatus") << texts::TransferStatus(2, 5) << std::string("正在下载更新(2/5)，为确保更新成功，期间请不要运行砚溪软件...");
  }

  // QFETCH reads the named column of the current row into a local of the same name.
  void Converted() {
    QFETCH(std::string, gbk);
    QFETCH(std::string, utf8);
    // QCOMPARE on std::string compares byte for byte, so one stray space or a half-width comma in
    // place of a full-width one fails the row.
    QCOMPARE(platform::GbkToUtf8(gbk), utf8);
  }
};

// QTEST_MAIN supplies main and runs every private slot. The .moc include provides the Q_OBJECT
// metadata for a class declared in a .cpp.
QTEST_MAIN(TextsTest)
#include "texts_test.moc"
