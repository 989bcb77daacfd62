// What a stream output sends: its encoders turned into a writer whose packets go to a sender
// for the service's server.
#include "media-writer.hpp"
#include "stream-sender.hpp"

#include "vyn-service.h"

namespace standin {

// Builds the sender first, because the writer's packet sink holds a raw pointer to it, and hands
// the sender over once the writer has described its layout. Moving the unique_ptr leaves that
// pointer valid. The caller must keep the sender alive for as long as the writer can still deliver
// packets.
bool openStreamOutput(const std::string &outputName, vyn_data *settings, vyn_service *service,
		      vyn_encoder *videoEncoder, vyn_encoder *const *audioEncoders, size_t audioCount,
		      StreamSenderConfig config, std::unique_ptr<MediaWriter> &writer,
		      std::unique_ptr<StreamSender> &sender, std::string &error)
{
	if (!service) {
		error = "The stream has no service to send to";
		return false;
	}
	const char *server = vyn_service_get_url(service);
	const char *key = vyn_service_get_key(service);
	joinStreamUrl(server ? server : "", key ? key : "", config.url, config.shownUrl);
	config.logPrefix = "[rtmp stream: '" + outputName + "']";
	auto made = std::make_unique<StreamSender>(std::move(config));
	StreamSender *target = made.get();
	writer = openFileWriter("rtmp_output", settings, videoEncoder, audioEncoders, audioCount, 0, {}, error,
				[target](const AVPacket *packet) { target->push(packet); });
	if (!writer)
		return false;
	auto layout = writer->layout();
	if (!layout) {
		// The writer belongs to the caller, so it is dropped here, before the sender its sink
		// points to is destroyed on return.
		writer.reset();
		error = "Failed to describe the stream";
		return false;
	}
	made->setLayout(std::move(layout));
	sender = std::move(made);
	return true;
}

} // namespace standin
