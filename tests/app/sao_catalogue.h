// Small SAO-layout catalogues for the window tests, and reading back what
// the program wrote.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <vector>

namespace window_test {

// One SAO star line: number, magnitude in tenths, and otherwise a fixed star
// (01h02m03.500s +10°20'30.50", small proper motions, type A0).
inline QByteArray sao_line(int number, int magnitude_tenths) {
    QByteArray line(89, ' ');
    const auto put = [&line](int column, const QByteArray& text) {
        line.replace(column - 1, text.size(), text);
    };
    put(1, QByteArray::number(number).rightJustified(6, ' '));
    put(23, " 0.0010");
    put(44, " 0.010");
    put(56, QByteArray::number(magnitude_tenths / 10.0, 'f', 1).rightJustified(4, ' '));
    put(61, "A0");
    put(65, "01");
    put(68, "02");
    put(71, " 3.500");
    put(78, "+10");
    put(82, "20");
    put(85, "30.50");
    return line;
}

// A catalogue file: 44 lines that are never read, then one star per entry of
// `magnitudes_tenths`, numbered from 1. Lines end in CR LF.
inline bool write_sao_catalogue(const QString& path, const std::vector<int>& magnitudes_tenths) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QByteArray text;
    text.reserve(static_cast<qsizetype>(magnitudes_tenths.size() + 44) * 91);
    for (int i = 0; i < 44; ++i) text += "SAO catalogue, preamble line " + QByteArray::number(i) + "\r\n";
    int number = 0;
    for (int m : magnitudes_tenths) text += sao_line(++number, m) + "\r\n";
    return file.write(text) == text.size();
}

// The whole content of a file; empty when it cannot be read.
inline QByteArray read_file(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Star records of a database file: 11 bytes after the 111-byte header; the
// tenth byte is the magnitude in tenths, signed.
inline std::vector<int> record_magnitudes(const QByteArray& database) {
    std::vector<int> tenths;
    for (qsizetype at = 111; at + 11 <= database.size(); at += 11)
        tenths.push_back(static_cast<signed char>(database[at + 9]));
    return tenths;
}

}  // namespace window_test
