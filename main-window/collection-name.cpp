#include "main-window/collection-name.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <optional>

namespace {

// Keeps only the top-level "name" string; everything else is checked and dropped.
class NameReader : public nlohmann::json_sax<nlohmann::json> {
public:
	std::string name;

	bool null() override { return value(); }
	bool boolean(bool) override { return value(); }
	bool number_integer(number_integer_t) override { return value(); }
	bool number_unsigned(number_unsigned_t) override { return value(); }
	bool number_float(number_float_t, const string_t &) override { return value(); }
	bool string(string_t &text) override
	{
		// A repeated key takes the last value, as when the whole file is read.
		if (depth == 1 && nameKey)
			name = text;
		return value();
	}
	bool binary(binary_t &) override { return value(); }
	bool start_object(std::size_t) override { return open(true); }
	bool key(string_t &text) override
	{
		nameKey = depth == 1 && text == "name";
		if (nameKey)
			name.clear();
		return true;
	}
	bool end_object() override { return close(); }
	bool start_array(std::size_t) override { return open(false); }
	bool end_array() override { return close(); }
	bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
	{
		return false;
	}

private:
	bool value() { return depth > 0; } // a bare value at the top level is no collection
	bool open(bool object)
	{
		if (depth == 0 && !object)
			return false;
		nameKey = false;
		depth++;
		return true;
	}
	bool close()
	{
		depth--;
		return true;
	}

	int depth = 0;
	bool nameKey = false;
};

std::optional<std::string> NameOf(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		return std::nullopt;
	const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	NameReader reader;
	if (!nlohmann::json::sax_parse(text, &reader))
		return std::nullopt;
	return reader.name;
}

} // namespace

std::string ReadCollectionName(const char *path)
{
	if (!path || !*path)
		return {};
	if (auto name = NameOf(path))
		return *name;
	return NameOf(std::string(path) + ".bak").value_or(std::string());
}
