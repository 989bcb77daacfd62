#pragma once

#include <nlohmann/json.hpp>

#include <QFile>
#include <QString>

#include <string>

// The hand-written collection files beside this test.
inline std::string FixturePath(const std::string &file)
{
	return std::string(VYN_SOURCE_DIR) + "/tests/importers/data/" + file;
}

inline std::string FixtureFolder()
{
	return std::string(VYN_SOURCE_DIR) + "/tests/importers/data";
}

// An expected value: "@DIR@" in any string stands for the fixtures' folder.
inline nlohmann::json ExpectedValue(const std::string &file)
{
	QFile in(QString::fromStdString(FixturePath(file)));
	if (!in.open(QIODevice::ReadOnly))
		return nlohmann::json();
	const QString text = QString::fromUtf8(in.readAll()).replace("@DIR@", QString::fromStdString(FixtureFolder()));
	return nlohmann::json::parse(text.toStdString(), nullptr, false);
}
