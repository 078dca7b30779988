<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>CountdownDialog</name>
    <message>
        <location filename="../../shell/CountdownDialog.cpp" line="94"/>
        <source>Remaining time</source>
        <translation>Temps restant</translation>
    </message>
    <message>
        <location filename="../../shell/CountdownDialog.cpp" line="95"/>
        <source>Message</source>
        <translation>Message</translation>
    </message>
</context>
<context>
    <name>ErrorMessages</name>
    <message>
        <location filename="../../platform/ErrorMessages.cpp" line="26"/>
        <source>Cannot open file %1: %2</source>
        <translation>Impossible d’ouvrir le fichier %1&#xa0;: %2</translation>
    </message>
    <message>
        <location filename="../../platform/ErrorMessages.cpp" line="31"/>
        <source>Cannot create file &quot;%1&quot;: %2</source>
        <translation>Impossible de créer le fichier «&#xa0;%1&#xa0;»&#xa0;: %2</translation>
    </message>
    <message>
        <location filename="../../platform/ErrorMessages.cpp" line="36"/>
        <source>Error writing to the stream</source>
        <translation>Erreur d’écriture dans le flux</translation>
    </message>
    <message>
        <location filename="../../platform/ErrorMessages.cpp" line="41"/>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>«&#xa0;%1&#xa0;» n’est pas un nombre entier valide</translation>
    </message>
    <message>
        <location filename="../../platform/ErrorMessages.cpp" line="45"/>
        <source>Not enough timers available</source>
        <translation>Pas assez de minuteurs disponibles</translation>
    </message>
</context>
</TS>
