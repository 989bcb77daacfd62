// Small real media files for tests: a moving grey ramp and a sine tone, encoded and muxed.
#include "standin/graphics-control.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstring>

namespace {

// Writes a short test file by running synthetic frames through up to two encoders into one muxer.
// Encoders are opened and their streams added before the header is written; then frames are
// written in time order, the encoders are flushed and the trailer follows. Each Encoder owns its
// codec context and one reused frame, while the stream belongs to the format context. Its counter
// is both the position reached and the next timestamp: frames for video, samples for audio.
struct Encoder {
	AVCodecContext *codec = nullptr;
	AVStream *stream = nullptr;
	AVFrame *frame = nullptr;
	int64_t next = 0; // in the codec's time base

	~Encoder()
	{
		av_frame_free(&frame);
		avcodec_free_context(&codec);
	}
};

// Opens the configured codec and adds its stream to the file; the frame is allocated for filling.
bool openStream(AVFormatContext *oc, Encoder &e, const AVCodec *codec)
{
	// Has to be set before avcodec_open2: containers with a global header want the codec's setup
	// data in the stream parameters, which are copied from the opened codec below.
	if (oc->oformat->flags & AVFMT_GLOBALHEADER)
		e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
	if (avcodec_open2(e.codec, codec, nullptr) < 0 || !(e.stream = avformat_new_stream(oc, nullptr)))
		return false;
	// Only a wish: avformat_write_header may choose another time base, which is why encode()
	// rescales each packet.
	e.stream->time_base = e.codec->time_base;
	if (avcodec_parameters_from_context(e.stream->codecpar, e.codec) < 0)
		return false;
	e.frame = av_frame_alloc();
	return e.frame != nullptr;
}

bool openVideo(AVFormatContext *oc, Encoder &e)
{
	const bool flv = std::strcmp(oc->oformat->name, "flv") == 0;
	const AVCodec *codec = avcodec_find_encoder(flv ? AV_CODEC_ID_FLV1 : AV_CODEC_ID_MPEG4);
	if (!codec || !(e.codec = avcodec_alloc_context3(codec)))
		return false;
	e.codec->width = 64;
	e.codec->height = 48;
	// One tick per frame, so frame 25 is at 2.5 s. The main loop divides by the same 10.
	e.codec->time_base = {1, 10};
	e.codec->framerate = {10, 1};
	e.codec->gop_size = 10;
	e.codec->pix_fmt = AV_PIX_FMT_YUV420P;
	if (!openStream(oc, e, codec))
		return false;
	e.frame->format = e.codec->pix_fmt;
	e.frame->width = e.codec->width;
	e.frame->height = e.codec->height;
	return av_frame_get_buffer(e.frame, 0) == 0;
}

bool openAudio(AVFormatContext *oc, Encoder &e)
{
	const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
	if (!codec || !(e.codec = avcodec_alloc_context3(codec)))
		return false;
	e.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
	e.codec->sample_rate = 48000;
	e.codec->bit_rate = 64000;
	e.codec->time_base = {1, 48000};
	av_channel_layout_default(&e.codec->ch_layout, 1);
	if (!openStream(oc, e, codec))
		return false;
	e.frame->format = e.codec->sample_fmt;
	e.frame->sample_rate = e.codec->sample_rate;
	// The encoder sets frame_size when it is opened, so this must come after openStream(). Zero
	// means that it takes any size, and 1024 is used then.
	e.frame->nb_samples = e.codec->frame_size ? e.codec->frame_size : 1024;
	av_channel_layout_copy(&e.frame->ch_layout, &e.codec->ch_layout);
	return av_frame_get_buffer(e.frame, 0) == 0;
}

// Sends one frame (null: flushes) and writes every packet that comes out.
bool encode(AVFormatContext *oc, Encoder &e, AVFrame *frame)
{
	if (avcodec_send_frame(e.codec, frame) < 0)
		return false;
	AVPacket *pkt = av_packet_alloc();
	bool ok = pkt != nullptr;
	while (ok) {
		const int r = avcodec_receive_packet(e.codec, pkt);
		// EAGAIN means the encoder wants another frame first, EOF that a flush is complete;
		// neither is a failure.
		if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
			break;
		if (r < 0) {
			ok = false;
			break;
		}
		av_packet_rescale_ts(pkt, e.codec->time_base, e.stream->time_base);
		pkt->stream_index = e.stream->index;
		// The muxer takes over the packet's data and leaves pkt blank, so the same packet serves
		// the next round.
		ok = av_interleaved_write_frame(oc, pkt) >= 0;
	}
	av_packet_free(&pkt);
	return ok;
}

bool writeVideoFrame(AVFormatContext *oc, Encoder &e)
{
	// The encoder may still hold the buffer of the last frame; this gives the frame a new one in
	// that case, so that queued pixels are not overwritten.
	if (av_frame_make_writable(e.frame) < 0)
		return false;
	// The sum wraps at 256: pixel (63, 47) is 236 in frame 0 and 260 - 256 = 4 in frame 3.
	for (int y = 0; y < e.codec->height; y++)
		for (int x = 0; x < e.codec->width; x++)
			e.frame->data[0][y * e.frame->linesize[0] + x] = uint8_t(x * 3 + y + e.next * 8);
	// Chroma planes are half size both ways in 4:2:0, and 128 means no colour.
	for (int plane = 1; plane < 3; plane++)
		for (int y = 0; y < e.codec->height / 2; y++)
			std::memset(e.frame->data[plane] + y * e.frame->linesize[plane], 128,
				    size_t(e.codec->width / 2));
	e.frame->pts = e.next++;
	return encode(oc, e, e.frame);
}

bool writeAudioFrame(AVFormatContext *oc, Encoder &e)
{
	if (av_frame_make_writable(e.frame) < 0)
		return false;
	auto *samples = reinterpret_cast<float *>(e.frame->data[0]);
	// The phase comes from the sample's position in the whole file, so the tone runs on without a
	// jump between frames.
	for (int i = 0; i < e.frame->nb_samples; i++)
		samples[i] = 0.25f * float(std::sin(2.0 * M_PI * 440.0 * double(e.next + i) / e.codec->sample_rate));
	e.frame->pts = e.next;
	e.next += e.frame->nb_samples;
	return encode(oc, e, e.frame);
}

} // namespace

bool standin_make_media_file(const char *path, const char *format_name, double seconds, int streams)
{
	if (!path || !*path || seconds <= 0.0 || !(streams & (STANDIN_MEDIA_VIDEO | STANDIN_MEDIA_AUDIO)))
		return false;
	AVFormatContext *oc = nullptr;
	if (avformat_alloc_output_context2(&oc, nullptr, format_name, path) < 0 || !oc)
		return false;

	Encoder video, audio;
	bool ok = true;
	if (streams & STANDIN_MEDIA_VIDEO)
		ok = openVideo(oc, video);
	if (ok && (streams & STANDIN_MEDIA_AUDIO))
		ok = openAudio(oc, audio);
	// Remembered apart from ok, so that the file is closed even when the header or a later write
	// fails.
	const bool opened =
	    ok && ((oc->oformat->flags & AVFMT_NOFILE) || avio_open(&oc->pb, path, AVIO_FLAG_WRITE) >= 0);
	ok = opened && avformat_write_header(oc, nullptr) >= 0;

	// Interleaved in time order, up to the length asked.
	while (ok) {
		// A stream that was not asked for counts as finished and is never picked. For 1 s, video
		// stops after 10 frames and audio after 47 frames of 1024, at 48128 samples.
		const double vt = video.codec ? double(video.next) / 10.0 : seconds;
		const double at = audio.codec ? double(audio.next) / 48000.0 : seconds;
		if (vt >= seconds && at >= seconds)
			break;
		ok = vt <= at ? writeVideoFrame(oc, video) : writeAudioFrame(oc, audio);
	}
	// Encoders may hold packets back; these must be written before the trailer.
	if (ok && video.codec)
		ok = encode(oc, video, nullptr);
	if (ok && audio.codec)
		ok = encode(oc, audio, nullptr);
	if (ok)
		ok = av_write_trailer(oc) == 0;
	if (opened && !(oc->oformat->flags & AVFMT_NOFILE))
		avio_closep(&oc->pb);
	avformat_free_context(oc);
	return ok;
}
