<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en">
<context>
    <name>CountdownDialog</name>
    <message>
        <location filename="../../shell/CountdownDialog.cpp" line="94"/>
        <source>Remaining time</source>
        <translation>Оставшееся время</translation>
    </message>
    <message>
        <location filename="../../shell/CountdownDialog.cpp" line="95"/>
        <source>Message</source>
        <translation>Сообщение</translation>
    </message>
</context>
<context>
    <name>ErrorMessages</name>
    <message>
        <location filename="../../platform/ErrorMessages.cpp" line="26"/>
        <source>Cannot open file %1: %2</source>
        <translation>Не удаётся открыть файл %1: %2</translation>
    </message>
    <message>
        <location filename="../../platform/ErrorMessages.cpp" line="31"/>
        <source>Cannot create file &quot;%1&quot;: %2</source>
        <translation>Не удаётся создать файл «%1»: %2</translation>
    </message>
    <message>
        <location filename="../../platform/ErrorMessages.cpp" line="36"/>
        <source>Error writing to the stream</source>
        <translation>Ошибка записи в поток</translation>
    </message>
    <message>
        <location filename="../../platform/ErrorMessages.cpp" line="41"/>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>«%1» не является допустимым целым числом</translation>
    </message>
    <message>
        <location filename="../../platform/ErrorMessages.cpp" line="45"/>
        <source>Not enough timers available</source>
        <translation>Недостаточно доступных таймеров</translation>
    </message>
</context>
</TS>
