<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>CountdownDialog</name>
    <message>
        <location filename="../../shell/CountdownDialog.cpp" line="94"/>
        <source>Remaining time</source>
        <translation>残り時間</translation>
    </message>
    <message>
        <location filename="../../shell/CountdownDialog.cpp" line="95"/>
        <source>Message</source>
        <translation>メッセージ</translation>
    </message>
</context>
<context>
    <name>ErrorMessages</name>
    <message>
        <location filename="../../platform/ErrorMessages.cpp" line="26"/>
        <source>Cannot open file %1: %2</source>
        <translation>ファイル %1 は開けません。 %2 </translation>
    </message>
    <message>
        <location filename="../../platform/ErrorMessages.cpp" line="31"/>
        <source>Cannot create file &quot;%1&quot;: %2</source>
        <translation>ファイル &quot;%1&quot; を作成できません。%2</translation>
    </message>
    <message>
        <location filename="../../platform/ErrorMessages.cpp" line="36"/>
        <source>Error writing to the stream</source>
        <translation>ストリームへの書き込みエラー</translation>
    </message>
    <message>
        <location filename="../../platform/ErrorMessages.cpp" line="41"/>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>&apos;&apos;%1&apos;&apos; は整数ではありません</translation>
    </message>
    <message>
        <location filename="../../platform/ErrorMessages.cpp" line="45"/>
        <source>Not enough timers available</source>
        <translation>タイマーが足りません</translation>
    </message>
</context>
</TS>
