/*
 * Turns rendered frames into an MP4, WebM or GIF file through libavcodec and libavformat. The
 * constructor opens the encoder and the muxer; each added frame is then copied or converted into
 * one reused AVFrame, encoded, and its finished packets are written at once. The muxer's bytes
 * pass through two callbacks into a temporary file, which replaces the target only when Finish
 * commits it. Frames must therefore come in playing order, with Finish once at the end; Encode
 * does both for a clip player. Errors surface as exceptions that start with the file name.
 */
#include "tools/uFfmpegEncoder.h"

#include "core/uMessages.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include "core/uAtomicFile.h"
#include "core/uErrors.h"
#include "tools/uYuvFrame.h"

namespace lumi::tool {

namespace {

// av_strerror fills the buffer with a generic text even for a code it does not know, so the result
// is usable for any error.
std::string AvError(int err) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, text, sizeof text);
  return text;
}

struct TFormatInfo {
  const char* Muxer;
  const char* Encoder;
  const char* What;  // for the messages
  AVPixelFormat PixFmt;
};

TFormatInfo InfoOf(TVideoFormat f) {
  switch (f) {
    case TVideoFormat::vfMp4: return {"mp4", "libx264", "H.264", AV_PIX_FMT_YUV420P};
    case TVideoFormat::vfWebm: return {"webm", "libvpx-vp9", "VP9", AV_PIX_FMT_YUV420P};
    case TVideoFormat::vfGif: return {"gif", "gif", "GIF", AV_PIX_FMT_PAL8};
    default: break;
  }
  throw ELumiError("unknown video format");
}

}  // namespace

// Owns the FFmpeg objects, except Stream, which belongs to Fmt. Its address is handed to the I/O
// callbacks, so it must not move while Io lives; the encoder keeps it behind a unique_ptr.
struct TFfmpegEncoder::TImpl {
  std::string FileName;
  TFormatInfo Info{};
  TVideoFormat Format = TVideoFormat::vfNone;
  int Width = 0, Height = 0, OutWidth = 0, OutHeight = 0;
  int64_t Pts = 0;
  std::unique_ptr<TAtomicFile> File;
  std::string IoError;  // the reason of a failed write or seek, from the callbacks
  AVFormatContext* Fmt = nullptr;
  AVIOContext* Io = nullptr;
  AVCodecContext* Codec = nullptr;
  AVStream* Stream = nullptr;
  AVFrame* Frame = nullptr;
  AVPacket* Packet = nullptr;
  bool Converted = false;  // Frame holds the previous frame's planes
  bool HeaderWritten = false;

  // Also runs when Open throws half way, so each pointer may still be null. Io's buffer is freed
  // through Io, since libavformat may have replaced the one allocated in Open, and
  // avio_context_free leaves it alone. File is a member and so outlives Io.
  ~TImpl() {
    av_packet_free(&Packet);
    av_frame_free(&Frame);
    avcodec_free_context(&Codec);
    if (Fmt) Fmt->pb = nullptr;
    avformat_free_context(Fmt);
    if (Io) {
      av_freep(&Io->buffer);
      avio_context_free(&Io);
    }
  }

  [[noreturn]] void Fail(const std::string& why) const { throw ELumiError(FileName + ": " + why); }

  // The muxer writes through these into the temporary file of the atomic write.
  static int WritePacket(void* opaque, uint8_t* buf, int size) {
    auto* self = static_cast<TImpl*>(opaque);
    // An exception must not pass through FFmpeg's C frames. Its text is kept in IoError and an
    // error code goes back; Check later reports the text instead of a bare I/O error.
    try {
      self->File->Write(buf, static_cast<size_t>(size));
      return size;
    } catch (const std::exception& e) {
      self->IoError = e.what();
      return AVERROR(EIO);
    }
  }
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<TImpl*>(opaque);
    const int fd = self->File->Fd();
    // A question for the size, not a move: the position must stay where it is.
    if (whence & AVSEEK_SIZE) {
      struct stat st {};
      return ::fstat(fd, &st) == 0 ? st.st_size : AVERROR(errno);
    }
    // AVSEEK_FORCE is FFmpeg's own flag and means nothing to lseek, so it is masked out. Muxers
    // seek back to fill in sizes known only later, as MP4 does.
    const off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
    if (at < 0) {
      self->IoError = std::string("cannot seek: ") + std::strerror(errno);
      return AVERROR(errno);
    }
    return at;
  }

  // Zero and positive results are successes: avformat_write_header, for one, may return 1.
  void Check(int err, const char* what) const {
    if (err >= 0) return;
    Fail(std::string(what) + ": " + (IoError.empty() ? AvError(err) : IoError));
  }

  void Open(int fps) {
    Info = InfoOf(Format);
    // Chroma in 4:2:0 covers 2 x 2 pixels, so odd sizes lose their last column or row: 1921 x 1081
    // becomes 1920 x 1080. A width of 1 becomes 0 and is refused below. A GIF keeps its size.
    OutWidth = Format == TVideoFormat::vfGif ? Width : Width & ~1;
    OutHeight = Format == TVideoFormat::vfGif ? Height : Height & ~1;
    if (OutWidth < 2 || OutHeight < 2) Fail("a video needs a frame of at least 2 x 2 pixels");
    if (OutWidth != Width || OutHeight != Height)
      Warn("the video is " + std::to_string(OutWidth) + " x " + std::to_string(OutHeight) + ", not " +
           std::to_string(Width) + " x " + std::to_string(Height) + ": its encoder takes even sizes only");
    if (Format == TVideoFormat::vfGif && (Width > 65535 || Height > 65535)) Fail("a GIF is at most 65535 pixels wide and high");

    const AVCodec* encoder = avcodec_find_encoder_by_name(Info.Encoder);
    if (!encoder)
      Fail(std::string("this FFmpeg has no ") + Info.What + " encoder (" + Info.Encoder +
           "); install a build of libavcodec that has it");
    const AVOutputFormat* muxer = av_guess_format(Info.Muxer, nullptr, nullptr);
    if (!muxer) Fail(std::string("this FFmpeg cannot write ") + Info.Muxer + " files");

    Codec = avcodec_alloc_context3(encoder);
    if (!Codec) Fail("out of memory");
    Codec->width = OutWidth;
    Codec->height = OutHeight;
    Codec->time_base = AVRational{1, fps};
    Codec->framerate = AVRational{fps, 1};
    Codec->pix_fmt = Info.PixFmt;
    // At most two seconds lie between key frames, 60 frames at 30 fps, which bounds how far a
    // player must decode after a seek.
    Codec->gop_size = fps * 2;
    AVDictionary* opts = nullptr;
    if (Format == TVideoFormat::vfMp4) {
      // The fastest preset: the frames cost about a millisecond each, and any slower
      // preset makes the encoder many times the rendering. A constant quantizer rather
      // than a constant rate factor: the latter has x264 analyse every frame at a quarter
      // size first (a third of the encoder's time here), while a fixed quantizer as fine
      // as this keeps the waves' detail just the same.
      av_dict_set(&opts, "preset", "ultrafast", 0);
      av_dict_set(&opts, "qp", "18", 0);
      Codec->profile = FF_PROFILE_H264_HIGH;
    } else if (Format == TVideoFormat::vfWebm) {
      av_dict_set(&opts, "crf", "24", 0);
      // With the bit rate at zero, crf alone governs the quality instead of being capped by a
      // rate.
      av_dict_set(&opts, "b", "0", 0);
      av_dict_set(&opts, "deadline", "realtime", 0);
      av_dict_set(&opts, "cpu-used", "8", 0);
      av_dict_set(&opts, "row-mt", "1", 0);
      Codec->thread_count = 0;
    }
    // These four only label the samples for players and convert nothing, so they must agree with
    // what ConvertToYuv420 writes.
    Codec->color_range = AVCOL_RANGE_MPEG;
    Codec->colorspace = AVCOL_SPC_BT709;
    Codec->color_primaries = AVCOL_PRI_BT709;
    Codec->color_trc = AVCOL_TRC_BT709;

    // The output file: a temporary beside the target, renamed over it by Finish. One that
    // a killed render left there (hundreds of MB) goes now.
    RemoveStaleTemporaries(FileName);
    File = std::make_unique<TAtomicFile>(FileName);

    Check(avformat_alloc_output_context2(&Fmt, muxer, nullptr, nullptr), "cannot start the file");
    // Has to be set before avcodec_open2: the encoder then puts its headers into extradata, which
    // avcodec_parameters_from_context copies to the stream afterwards.
    if (Fmt->oformat->flags & AVFMT_GLOBALHEADER) Codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The result is held back so that the options left in the dictionary are freed before Check
    // can throw.
    const int err = avcodec_open2(Codec, encoder, &opts);
    av_dict_free(&opts);
    Check(err, (std::string("cannot open the ") + Info.What + " encoder").c_str());

    Stream = avformat_new_stream(Fmt, nullptr);
    if (!Stream) Fail("out of memory");
    Stream->time_base = Codec->time_base;
    Stream->avg_frame_rate = Codec->framerate;
    Check(avcodec_parameters_from_context(Stream->codecpar, Codec), "cannot set the stream up");

    constexpr int kIoBuffer = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBuffer));
    if (!buffer) Fail("out of memory");
    Io = avio_alloc_context(buffer, kIoBuffer, 1, this, nullptr, &TImpl::WritePacket, &TImpl::Seek);
    if (!Io) {
      av_free(buffer);
      Fail("out of memory");
    }
    Fmt->pb = Io;
    Fmt->flags |= AVFMT_FLAG_CUSTOM_IO;

    Frame = av_frame_alloc();
    Packet = av_packet_alloc();
    if (!Frame || !Packet) Fail("out of memory");
    Frame->format = Info.PixFmt;
    Frame->width = OutWidth;
    Frame->height = OutHeight;
    Check(av_frame_get_buffer(Frame, 0), "cannot allocate a frame");
  }

  void CheckSize(const TBitmap32& frame) const { CheckFrameSize(FileName, frame, Width, Height); }

  // Frames go out as they come; the header waits for the first one.
  void Drain(bool flush) {
    for (;;) {
      const int err = avcodec_receive_packet(Codec, Packet);
      if (err == AVERROR(EAGAIN) || (flush && err == AVERROR_EOF)) return;
      Check(err, "cannot encode");
      // Packets count in 1/fps, but writing the header may change the stream's time base. At 30
      // fps and a time base of 1/15360, a pts of 1 becomes 512.
      av_packet_rescale_ts(Packet, Codec->time_base, Stream->time_base);
      Packet->stream_index = Stream->index;
      // This call takes over the packet's data and leaves Packet blank, ready for the next round.
      Check(av_interleaved_write_frame(Fmt, Packet), "cannot write");
    }
  }

  void StartFrame() {
    if (!HeaderWritten) {
      Check(avformat_write_header(Fmt, nullptr), "cannot write the header");
      HeaderWritten = true;
    }
    // The encoder may still hold the last frame's buffer. In that case this moves Frame to a new
    // one with the same contents, so the plane pointers must be read after StartFrame, and
    // unchanged areas survive.
    Check(av_frame_make_writable(Frame), "cannot reuse the frame");
  }

  void Add(const TBitmap32& frame, const std::vector<TRect>* changed) {
    if (Format == TVideoFormat::vfGif) Fail("a GIF's frames come with their palette");
    CheckSize(frame);
    StartFrame();
    // The planes are kept from frame to frame: after the first, only what changed is
    // converted again.
    const TYuvPlanes planes{Frame->data[0], Frame->data[1], Frame->data[2], Frame->linesize[0],
                            Frame->linesize[1], Frame->linesize[2], OutWidth, OutHeight};
    // A null list means that anything may have changed. An empty list converts nothing and sends
    // the same picture again, which still takes up one frame of time.
    if (!Converted || !changed) {
      ConvertToYuv420(frame, planes);
      Converted = true;
    } else {
      for (const TRect& r : *changed) ConvertToYuv420(frame, r, planes);
    }
    Send();
  }

  void AddPaletted(const unsigned char* indexes, const uint32_t* colours) {
    if (Format != TVideoFormat::vfGif) Fail("paletted frames go into a GIF only");
    StartFrame();
    // Rows are copied singly because linesize may be padded beyond Width, while indexes holds
    // Width bytes per row without gaps. The palette is the second plane, and colours must hold 256
    // entries.
    for (int y = 0; y < Height; ++y)
      std::memcpy(Frame->data[0] + static_cast<ptrdiff_t>(y) * Frame->linesize[0],
                  indexes + static_cast<size_t>(y) * static_cast<size_t>(Width), static_cast<size_t>(Width));
    std::memcpy(Frame->data[1], colours, 256 * sizeof(uint32_t));
    Send();
  }

  void Send() {
    // The frame's number is its time in units of 1/fps: number 50 at 25 fps shows at 2 s.
    Frame->pts = Pts++;
    Check(avcodec_send_frame(Codec, Frame), "cannot encode");
    Drain(false);
  }

  void Finish() {
    if (!HeaderWritten) Fail("a video of no frames");
    // A null frame tells the encoder that no more come; Drain then collects the packets it held
    // back until end of stream.
    Check(avcodec_send_frame(Codec, nullptr), "cannot finish encoding");
    Drain(true);
    Check(av_write_trailer(Fmt), "cannot finish the file");
    // The trailer may still sit in Io's buffer. avio_flush returns nothing, so a failed write
    // shows only in Io->error, which must be checked before the commit replaces the target.
    avio_flush(Io);
    if (Io->error < 0) Check(Io->error, "cannot write");
    File->Commit();
  }
};

TFfmpegEncoder::TFfmpegEncoder(const std::string& fileName, TVideoFormat format, int width, int height, int fps)
    : FImpl(std::make_unique<TImpl>()) {
  // The log level is global to the process, so this quiets FFmpeg's other users in it as well.
  av_log_set_level(AV_LOG_ERROR);
  FImpl->FileName = fileName;
  FImpl->Format = format;
  FImpl->Width = width;
  FImpl->Height = height;
  FImpl->Open(fps);
}

TFfmpegEncoder::~TFfmpegEncoder() = default;

void TFfmpegEncoder::Encode(const TClipPlayer& play) {
  // If play throws, Finish is skipped and the target is not replaced. A GIF cannot go this way, as
  // Add refuses it; its frames go through AddPaletted.
  play(TVideoPass::vpFrames, [this](const TBitmap32& frame, const std::vector<TRect>* changed) { Add(frame, changed); });
  Finish();
}

void TFfmpegEncoder::Add(const TBitmap32& frame, const std::vector<TRect>* changed) { FImpl->Add(frame, changed); }
void TFfmpegEncoder::AddPaletted(const unsigned char* indexes, const uint32_t* colours) {
  FImpl->AddPaletted(indexes, colours);
}
void TFfmpegEncoder::Finish() { FImpl->Finish(); }

}  // namespace lumi::tool
