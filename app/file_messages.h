#pragma once
// How the command line tells a firmware file it could not use: the folder it looked in, the file's
// name and the system's reason, in English or Japanese (texts held in the code follow the OEM code
// page, as update/literal_texts.h does).

#include <optional>
#include <string>

// "no firmware file Q47??1*.* in /srv/fw": the current folder searched and found nothing; folder
// is none when the current folder cannot be read.
std::string NoFirmwareFileMessage(bool japanese, const std::optional<std::string>& folder);

// "cannot open the firmware file Q47AB1CD.140 in /srv/fw: No such file or directory", path being
// the file as the run named it (a relative one is read from the current folder).
std::string UnopenedFileMessage(bool japanese, const std::string& path,
                                const std::string& systemText);
