// The format readers. Each one looks at a candidate whose signature was found at `start`, checks
// the format's own structure, and yields the piece with its exact length, or nothing. What each
// one checks, and why it believes the length, is said at the top of its file.
#pragma once

#include <functional>
#include <optional>

#include "Piece.h"

std::optional<Piece> ReadGzip(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadBzip2(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadXz(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadZstd(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadLz4(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadZip(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadSevenZip(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadTar(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadTarV7(const PieceSource& source, LONGLONG start);
bool PlausibleTarV7(const unsigned char* anchor, std::size_t before, std::size_t after);
std::optional<Piece> ReadCpio(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadSquashfs(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadIso9660(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadElf(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadPng(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadJpeg(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadGif(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadBmp(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadPdf(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadSqlite(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadRiff(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadAr(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadLzip(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadLzma(const PieceSource& source, LONGLONG start);
bool PlausibleLzma(const unsigned char* anchor, std::size_t before, std::size_t after);
std::optional<Piece> ReadLzop(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadCab(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadMbr(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadGpt512(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadGpt4096(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadExt(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadFat(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadExfat(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadNtfs(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadXfs(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadBtrfs(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadSwap4k(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadSwap16k(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadSwap64k(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadUImage(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadFdt(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadAndroidBoot(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadAndroidSparse(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadCramfs(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadRomfs(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadSfnt(const PieceSource& source, LONGLONG start);
bool PlausibleSfnt(const unsigned char* bytes, std::size_t before, std::size_t available);
std::optional<Piece> ReadWoff(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadIco(const PieceSource& source, LONGLONG start);
bool PlausibleIco(const unsigned char* bytes, std::size_t before, std::size_t available);
std::optional<Piece> ReadWasm(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadPe(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadIsoMedia(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadOgg(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadTiff(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadFlac(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadJffs2(const PieceSource& source, LONGLONG start);
bool PlausibleJffs2(const unsigned char* bytes, std::size_t before, std::size_t available);
std::optional<Piece> ReadUbi(const PieceSource& source, LONGLONG start);
std::optional<Piece> ReadUbifs(const PieceSource& source, LONGLONG start);

// Compressed streams that follow each other without a gap form one piece. `readMember` reads the
// member at a position and gives its length, or 0 when no valid member starts there. Returns
// the members' total length (0 when not even the first is valid) and fills the piece's
// memberStarts with the starts of the members after the first; `count` receives their number.
// A stop ends the run before the next member.
LONGLONG ReadMemberRun(const PieceSource& source, LONGLONG start, const std::function<LONGLONG(LONGLONG)>& readMember,
                       Piece& piece, LONGLONG& count);

// "1 member", "3 members".
std::string CountText(LONGLONG count, const char* singular, const char* plural);
