<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en">
<context>
    <name>CountdownDialog</name>
    <message>
        <location filename="../../shell/CountdownDialog.cpp" line="94"/>
        <source>Remaining time</source>
        <translation>남은 시간</translation>
    </message>
    <message>
        <location filename="../../shell/CountdownDialog.cpp" line="95"/>
        <source>Message</source>
        <translation>메시지</translation>
    </message>
</context>
<context>
    <name>ErrorMessages</name>
    <message>
        <location filename="../../platform/ErrorMessages.cpp" line="26"/>
        <source>Cannot open file %1: %2</source>
        <translation>파일 %1을(를) 열 수 없습니다: %2</translation>
    </message>
    <message>
        <location filename="../../platform/ErrorMessages.cpp" line="31"/>
        <source>Cannot create file &quot;%1&quot;: %2</source>
        <translation>파일 &quot;%1&quot;을(를) 만들 수 없습니다: %2</translation>
    </message>
    <message>
        <location filename="../../platform/ErrorMessages.cpp" line="36"/>
        <source>Error writing to the stream</source>
        <translation>스트림에 쓰는 중 오류가 발생했습니다</translation>
    </message>
    <message>
        <location filename="../../platform/ErrorMessages.cpp" line="41"/>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>&apos;%1&apos;은(는) 올바른 정수 값이 아닙니다</translation>
    </message>
    <message>
        <location filename="../../platform/ErrorMessages.cpp" line="45"/>
        <source>Not enough timers available</source>
        <translation>사용 가능한 타이머가 부족합니다</translation>
    </message>
</context>
</TS>
