/*
 * Builds the texts the update shows or logs without using the catalog. Each function picks a
 * Japanese or an English literal by its japanese flag and splices in paths, versions, digests or
 * limits. Files are named through PathTail, so boxes and log lines name a file the same way. Log
 * lines begin with "\r\n" to start a new log line. The adapter, digest and battery refusals end by
 * saying that nothing was written.
 */
#include "update/literal_texts.h"

// A 20-byte path gives its last 12 bytes (substr from 8). A path of 12 bytes or fewer, the empty
// one included, comes back unchanged.
std::string PathTail(const std::string& path) {
    constexpr std::size_t PATH_TAIL_BYTES = 12;
    // Counted in bytes: a cut through a multi-byte character keeps only its later bytes.
    if (path.size() <= PATH_TAIL_BYTES) {
        return path;
    }
    return path.substr(path.size() - PATH_TAIL_BYTES);
}

std::string ConfirmationText(bool japanese, const std::string& driveVersion,
                             const std::string& fileVersion) {
    if (japanese) {
        return "MRX-270をバージョン" + driveVersion + "から" + fileVersion + "に書き換えます";
    }
    return "Update firmware from " + driveVersion + " to " + fileVersion;
}

std::string ConfirmationCaption(bool japanese) {
    return japanese ? "確認" : "Message";
}

// Any fault other than WrongKind gets the too-short text, ImageFault::None included, and any kind
// other than IMAGE_KIND_KERNEL is named as a normal file. Each reason begins with a space so that
// it can follow a path's tail.
std::string ImageFaultReason(bool japanese, ImageFault fault, unsigned char kind) {
    const bool kernel = kind == IMAGE_KIND_KERNEL;
    if (fault == ImageFault::WrongKind) {
        if (kernel) {
            return japanese ? " は，カーネルファイルではありません." : " is not Kernel file.";
        }
        return japanese ? " は，ノーマルファイルではありません." : " is not Normal file.";
    }
    if (kernel) {
        return japanese ? " は，カーネルファイルとしては短すぎます."
                        : " is too short for a Kernel file.";
    }
    return japanese ? " は，ノーマルファイルとしては短すぎます."
                    : " is too short for a Normal file.";
}

// English uses one caption for every fault, while Japanese tells a kind error from a size error.
std::string ImageFaultCaption(bool japanese, ImageFault fault) {
    if (!japanese) {
        return "Update stopped";
    }
    return fault == ImageFault::WrongKind ? "ファイルの種類エラー" : "ファイルサイズエラー";
}

// A new line, the path's tail, then the reason: the form both ImageFileIsWholeOfKind and
// DownloadImage log when they refuse a file.
std::string ImageRefusalLine(const std::string& path, const std::string& reason) {
    return "\r\n" + PathTail(path) + reason;
}

// limits is the text AdapterLimitsAgainst returned; it appears inside parentheses.
std::string AdapterRefusal(bool japanese, const std::string& limits) {
    if (japanese) {
        return "ドライブのアダプターは 32 KB ずつの書き込みを運べません (" + limits +
               ")．ドライブには何も書き込んでいません．";
    }
    return "The drive's adapter cannot carry the update's 32 KB pieces (" + limits +
           ").\r\nNothing has been written to the drive.";
}

std::string AdapterRefusalCaption(bool japanese) {
    return japanese ? "アダプターエラー" : "Update stopped";
}

// Both digests are shown exactly as given, after the path's tail.
std::string DigestRefusal(bool japanese, const std::string& path, const std::string& actual,
                          const std::string& expected) {
    if (japanese) {
        return PathTail(path) + "のSHA-256は" + actual + "で，指定された" + expected +
               "と異なります．ドライブには何も書き込んでいません．";
    }
    return PathTail(path) + ": its SHA-256 is " + actual + ", not the " + expected +
           " given.\r\nNothing has been written to the drive.";
}

std::string DigestRefusalCaption(bool japanese) {
    return japanese ? "チェックサムエラー" : "Update stopped";
}

std::string BatteryRefusal(bool japanese) {
    if (japanese) {
        return "コンピューターがバッテリーで動作しています．電源が切れると，ドライブが使えなくなり"
               "ます．"
               "ACアダプターをつないでください．ドライブには何も書き込んでいません．";
    }
    return "The computer runs on its battery: should it stop during the update, the drive would "
           "be left unusable. Connect it to mains power.\r\nNothing has been written to the "
           "drive.";
}

std::string BatteryRefusalCaption(bool japanese) {
    return japanese ? "バッテリー" : "Update stopped";
}

// Two line breaks at the start set the failure apart from the log lines before it.
std::string UpdateNotTakenLine(bool japanese, const std::string& revision) {
    if (japanese) {
        return "\r\n\r\nファームウェアの書き換えに失敗しました．ドライブのバージョンは" + revision +
               "のままです．\r\nもう一度，ファームウェアの書き換えを行ってください．";
    }
    return "\r\n\r\nUpdate failure. Drive still reports version " + revision +
           ". \r\nPlease retry firmware update again.";
}

std::string UpdateCannotBeInterrupted(bool japanese) {
    return japanese
               ? "velmtool: いまは書き換えを中断できません．書き換えが終わってから終了します"
               : "velmtool: the update cannot be interrupted now; velmtool ends when it is over";
}

// The drive is named by its letter and a colon: 'E' gives "E:".
std::string UpdateUnderWay(bool japanese, char driveLetter) {
    const std::string drive{driveLetter, ':'};
    return japanese ? "ドライブ " + drive + " のファームウェアを書き換えています"
                    : "Rewriting the firmware of drive " + drive;
}

std::string NoTransferBufferText(bool japanese) {
    return japanese ? "転送バッファのメモリを確保できません．\r\nvelmtoolを起動できません．"
                    : "There is not enough memory for the transfer buffers.\r\nvelmtool cannot "
                      "start.";
}

std::string NoTransferBufferCaption(bool japanese) {
    return japanese ? "メモリエラー" : "Error";
}
