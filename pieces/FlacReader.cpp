// FLAC: "fLaC", metadata blocks (STREAMINFO first, each with its type and length, the last one
// flagged), then audio frames. The frames are decoded with libFLAC, which checks each frame's
// header CRC-8 and its CRC-16: the stream ends after the last frame. When STREAMINFO gives the
// total number of samples, the frames must hold exactly that many, and decoding stops there;
// when it gives 0 (not known), the stream ends at the last frame before something that is not one,
// and a frame that the file's end cuts means the stream was cut.
#include <FLAC/stream_decoder.h>

#include <memory>

#include "PieceReaders.h"

namespace {

constexpr unsigned kStreamInfo = 0, kMostBlockType = 6;

struct Decoding {
    const PieceSource* source = nullptr;
    LONGLONG start = 0, position = 0;  // the next byte to give the decoder, counted from the start
    std::uint64_t samples = 0;
    bool failed = false;
};

FLAC__StreamDecoderReadStatus Read(const FLAC__StreamDecoder*, FLAC__byte buffer[], std::size_t* bytes, void* data) {
    Decoding& decoding = *static_cast<Decoding*>(data);
    *bytes = decoding.source->Read(decoding.start + decoding.position, buffer, *bytes);
    decoding.position += static_cast<LONGLONG>(*bytes);
    return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderTellStatus Tell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data) {
    *offset = static_cast<FLAC__uint64>(static_cast<Decoding*>(data)->position);
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderWriteStatus Write(const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[],
                                     void* data) {
    Decoding& decoding = *static_cast<Decoding*>(data);
    decoding.samples += frame->header.blocksize;
    const std::size_t bytes = std::size_t{frame->header.blocksize} * frame->header.channels * 4;
    return decoding.source->Decoded(bytes) ? FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE
                                           : FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
}

void Error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data) {
    static_cast<Decoding*>(data)->failed = true;
}

struct DecoderDeleter {
    void operator()(FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete(decoder); }
};

}  // namespace

std::optional<Piece> ReadFlac(const PieceSource& source, LONGLONG start) {
    // The metadata blocks, walked here: cheap checks before any decoder is made.
    unsigned char head[4 + 4 + 34];
    if (!source.ReadExactly(start, head, sizeof head) || std::memcmp(head, "fLaC", 4) != 0) return std::nullopt;
    if ((head[4] & 0x7f) != kStreamInfo || (Be32(head + 4) & 0xffffff) != 34) return std::nullopt;
    const unsigned char* info = head + 8;
    const unsigned minBlock = Be16(info), maxBlock = Be16(info + 2);
    const std::uint32_t sampleRate = Be32(info + 10) >> 12;
    const unsigned channels = ((info[12] >> 1) & 7) + 1, bits = ((info[12] & 1) << 4 | info[13] >> 4) + 1;
    const std::uint64_t totalSamples = static_cast<std::uint64_t>(info[13] & 0x0f) << 32 | Be32(info + 14);
    if (minBlock < 16 || maxBlock < minBlock || sampleRate == 0 || bits < 4) return std::nullopt;
    LONGLONG at = start + 4;
    for (bool last = false; !last;) {
        unsigned char block[4];
        if (!source.ReadExactly(at, block, sizeof block) || (block[0] & 0x7f) > kMostBlockType) return std::nullopt;
        last = (block[0] & 0x80) != 0;
        at += 4 + (Be32(block) & 0xffffff);
        if (at > source.Size()) return std::nullopt;
    }

    std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder(FLAC__stream_decoder_new());
    if (!decoder) return std::nullopt;
    Decoding decoding;
    decoding.source = &source;
    decoding.start = start;
    if (FLAC__stream_decoder_init_stream(decoder.get(), Read, nullptr, Tell, nullptr, nullptr, Write, nullptr, Error,
                                         &decoding) != FLAC__STREAM_DECODER_INIT_STATUS_OK ||
        !FLAC__stream_decoder_process_until_end_of_metadata(decoder.get()) || decoding.failed) {
        return std::nullopt;
    }
    FLAC__uint64 end = 0;
    std::uint64_t frames = 0;
    while (totalSamples == 0 || decoding.samples < totalSamples) {
        const std::uint64_t before = decoding.samples;
        if (!FLAC__stream_decoder_process_single(decoder.get()) || decoding.failed || decoding.samples == before) break;
        if (!FLAC__stream_decoder_get_decode_position(decoder.get(), &end)) return std::nullopt;
        ++frames;
    }
    if (frames == 0 || source.Stopped() || (totalSamples != 0 && decoding.samples != totalSamples)) return std::nullopt;
    // Without a count, a frame's sync code after the last whole frame, with the file ending before
    // the decoder could finish it, is a frame that was cut, not bytes after the stream.
    unsigned char sync[2];
    if (totalSamples == 0 && decoding.start + decoding.position == source.Size() &&
        source.ReadExactly(start + static_cast<LONGLONG>(end), sync, sizeof sync) && sync[0] == 0xff &&
        (sync[1] & 0xfe) == 0xf8) {
        return std::nullopt;
    }

    Piece piece;
    piece.start = start;
    piece.length = static_cast<LONGLONG>(end);
    piece.type = "flac";
    piece.description = "flac, " + std::to_string(sampleRate) + " Hz, " + CountText(channels, "channel", "channels") +
                        ", " + std::to_string(bits) + " bits, " + CountText(static_cast<LONGLONG>(frames), "frame", "frames");
    piece.end = PieceEnd::Decoded;
    return piece;
}
