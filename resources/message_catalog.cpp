/*
 * Holds every numbered text as a static table of id, English text and Japanese text in ascending
 * id order, and MessageCatalog returns a span over it. Log texts such as 113 to 118 begin with CR
 * LF pairs, so each appended text starts a new line. The message-box texts and captions below 113
 * do not. Some log pieces join into one line: 118 ends in an arrow and 119 has no line break, so
 * appending 119 after 118 completes that line. Likewise, 127, then a version, then 128 form one
 * sentence. Several English captions repeat ("Update stopped" for 105, 107, 109, 111 and 133)
 * while their Japanese texts differ, so only the ids tell those messages apart.
 */
#include "resources/message_catalog.h"

namespace {

// Both languages of every numbered text, exactly as shown: each log text carries its own leading
// line breaks. Id 112 is unused and therefore absent.
constexpr platform::CatalogEntry kCatalog[] = {
    {101, "velmtool version(&A)...", "velmtool のﾊﾞｰｼﾞｮﾝ情報(&A)..."},
    {102, "Device open failed", "選択されているデバイスにアクセスできません"},
    {103, "Device open error", "デバイスオープンエラー"},
    {104, "Select firmware file to update", "ファームウェアファイルを選択してください"},
    {105, "Update stopped", "ファイルオープンエラー"},
    {106, "Improper Hardware Version", "ハードウェアバージョンが一致しませんでした"},
    {107, "Update stopped", "ハードウェアバージョンエラー"},
    {108, "Down grade to ver. 1.28 is not allowed",
     "バージョン1.28へのダウングレードはサポートしておりません．"},
    {109, "Update stopped", "バージョンチェックエラー"},
    {110, "Disc is in drive. Please remove disc from drive.",
     "ドライブ内にディスクが入っています．\r\nディスクを取り出してください"},
    {111, "Update stopped", "セットアップ開始エラー"},
    {113, "\r\nDevice open failed", "\r\n選択されているデバイスにアクセスできません"},
    {114, "\r\nSelect firmware file to update", "\r\nファームウェアファイルを選択してください"},
    {115, "\r\nImproper Hardware Version", "\r\nハードウェアバージョンが一致しませんでした"},
    {116, "\r\nDown grade to ver. 1.28 is not allowed",
     "\r\nバージョン1.28へのダウングレードはサポートしておりません．"},
    {117, "\r\nDisc is in drive. Please remove disc from drive.",
     "\r\nドライブ内にディスクが入っています．\r\nディスクを取り出してください"},
    {118, "\r\nPreparing for update firmware -> ",
     "\r\nファームウェアを書き換える準備をしています -> "},
    {119, "done", "完了"},
    {120, "\r\nUpdating Kernel part firmware", "\r\nファームウェア(カーネル)を書き換えています．"},
    {121, "\r\nNow firmware updating...", "\r\nファームウェアを書き換えています．"},
    {122, "\r\nrestarting drive. Please wait 4 sec.",
     "\r\nドライブをリブートしています．４秒お待ち下さい．"},
    {123, "Drive has been updated to this version",
     "ドライブはすでに，このバージョンに更新されています．"},
    {124, "Message", "確認"},
    {125, "\r\nDrive has been updated to this version",
     "\r\nドライブはすでに，このバージョンに更新されています．"},
    {126, "\r\n\r\nUpdate firmware is complete.",
     "\r\n\r\nファームウェアの書き換えが正常に終わりました．"},
    {127, "\r\n\r\nNew firmware version is ", "\r\n\r\n書き換え後のファームウェアバージョンは，"},
    {128, ".", "です．"},
    {129, "\r\n\r\nPlease reboot computer.", "\r\n\r\nコンピュータを再起動してください．"},
    {130, "\r\n\r\nUpdate failure. Drive is Kernel mode. \r\nPlease retry firmware update again.",
     "\r\n\r\nファームウェアの書き換えに失敗しました．\r\n\r\n[書き換えを始める]"
     "ボタンをクリックして，\r\nもう一度，ファームウェアの書き換えを行ってください．"},
    {131,
     "\r\nDrive restart failure, no response from drive \r\nPlease turn off and power on "
     "computer,\r\nthen check drive firmware version again.",
     "\r\nドライブから応答がありません．\r\nコンピュータを再起動してMRX-"
     "270が認識されるか確かめてください．"},
    {132,
     "Data transfer error using DMA mode\r\nPlease disable DMA transfer mode.\r\nPlease refer to "
     "README.TXT file to disable DMA mode.",
     "DMA転送エラーのため，ファームウェアを書き換えることができません．\r\n転送モードをPIOに変更し"
     "てください．\r\n変更方法は，readmeファイルを参照してください．"},
    {133, "Update stopped", "DMA転送エラー"},
    {134,
     "\r\nData transfer error using DMA mode\r\nPlease disable DMA transfer mode.\r\nPlease refer "
     "to README.TXT file to disable DMA mode.",
     "\r\nDMA転送エラーのため，ファームウェアを書き換えることができません．\r\n転送モードをPIOに変"
     "更してください．\r\n変更方法は，readmeファイルを参照してください．"},
    {135, "                        [ATTENTION]",
     "                                    【ご使用の前に】"},
    {136, "\r\nDo not turn off/reset computer and drive during update.",
     "\r\n・ファームウェアの書き換え中は電源を切らないで下さい．"},
    {137, "\r\n\r\nClose all other applications.",
     "\r\n\r\n・他のアプリケーションを全て終了させてください．"},
    {138, "\r\n\r\nClose all other windows.", "\r\n\r\n・全てのWindowを閉じてください．"},
    {139, "\r\n\r\nRemove disc from drive.",
     "\r\n\r\n・ファームウェアの書き換えを行う前にディスクを取り出してください．"},
};

}  // namespace

// The span covers the whole array. A lookup must search by id, because 112 is absent: indexes 0 to
// 10 hold ids 101 to 111, but id 113 sits at index 11.
std::span<const platform::CatalogEntry> MessageCatalog() {
    return kCatalog;
}
